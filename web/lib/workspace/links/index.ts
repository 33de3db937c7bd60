// Links between documents of a workspace: rewriting them after moves, following them, and
// resolving the files that notes name.
export * from "./paths";
export * from "./rewrite";
export * from "./moves";
export * from "./run";
export * from "./openEditors";
export * from "./resolve";
export * from "./follow";
export * from "./hooks";
export * from "./followers";
