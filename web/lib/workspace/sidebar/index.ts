// The sidebar and file tree: tree building and sorting (at once, or laid out in slices), change
// planning, the sidebar's stores and the requests the frame sends to it.
export * from "./tree";
export * from "./layout";
export * from "./moves";
export * from "./stores";
export * from "./actions";
export * from "./folderColors";
export * from "./requests";
export * from "./early";
export * from "./folderActions";
