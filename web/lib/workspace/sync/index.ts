export * from "./envelope";
export * from "./stamps";
export * from "./files";
export * from "./storeSync";
export * from "./workspaceSync";
