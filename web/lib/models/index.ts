// The local model manager: the back end's runtime, download, cache and server commands and their
// events, the public hub's model search, the settings with their merging setter, the manager's
// live state and the size and count formats.
export * from "./commands";
export { formatCount, formatSize } from "./format";
export { type HubModel, hubModel, hubSearchUrl, searchHub } from "./hub";
export { type ModelManager, PREPARING, useModelManager } from "./manager";
export { useMlxSettings } from "./settings";
