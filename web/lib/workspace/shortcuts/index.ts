export * from "./keys";
export * from "./shortcuts";
export * from "./schedule";
export { useScheduleTick, useWorkspaceShortcuts } from "./hooks";
