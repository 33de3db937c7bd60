// The link index of a workspace root: wiki links found and resolved, backlinks derived. Read
// by the backlinks view, search and the graph features.
export * from "./keys";
export * from "./build";
export * from "./textLinks";
