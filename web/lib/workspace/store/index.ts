export * from "./workspaceStore";
export * from "./useWorkspaceStore";
export * from "./colors";
export * from "./panels";
export * from "./viewMemory";
export * from "./toasts";
export * from "./rightPanel";
