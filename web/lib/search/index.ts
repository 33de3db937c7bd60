// Search and find: the note search with its scores and snippets, the search over every open
// folder, find in the page, and whether each is open.
export * from "./score";
export * from "./workspaceSearch";
export * from "./find";
export * from "./state";
