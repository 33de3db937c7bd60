// The workspace data cache and change watching.
export * from "./keys";
export * from "./selfWrite";
export * from "./watch";
export * from "./queries";
export { askListingsEarly } from "./early";
export * from "./operations";
export * from "./noteReload";
export * from "./hooks";
export * from "./pendingChanges";
export * from "./fileWrites";
export * from "./seal";
// the link index lives in its own module; the data layer builds and patches it in the cache
export * from "../linkIndex";
export { readLinkFile, type LinkFileTarget } from "./linkFile";
