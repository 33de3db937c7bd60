export * from "./envelope";
export * from "./stamps";
export * from "./pushFailures";
export * from "./files";
export * from "./storeSync";
export * from "./workspaceSync";
