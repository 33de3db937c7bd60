// The daily work-trend briefing: its records and store, the run over the workspace's signals,
// the checks while a workspace is open, and the views' hook.
export * from "./model";
export * from "./run";
export * from "./hooks";
