// The workspace subsystem's public face for the rest of the front end. Inside the subsystem
// (web/lib/workspace and web/components/workspace) files import each other directly.
export * from "./api";
export * from "./data";
export * from "./info";
export * from "./links";
export * from "./marks";
export * from "./note";
export * from "./print";
export * from "./shortcuts";
export * from "./sidebar";
export * from "./store";
export * from "./sync";
export * from "./tabs";
export * from "@/lib/fileKinds";
export * from "./frame";
export * from "./dragTypes";
// the sidebar's recent items carry the plain names; the recently opened workspaces are these
export { readRecents, removeRecent } from "./sidebar";
export { readRecents as readRecentWorkspaces, removeRecent as removeRecentWorkspace } from "./store";
// values kept in local storage that views follow (the comments' and shares' widths and lists use them)
export { bumpStored, useStored, writeStored, writeStoredStrict } from "./sidebar/storedValue";
