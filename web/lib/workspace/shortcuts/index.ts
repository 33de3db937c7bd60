export * from "./keys";
export * from "./shortcuts";
export * from "./schedule";
export * from "./actions";
export { useScheduleTick, useWorkspaceActions, useWorkspaceShortcuts } from "./hooks";
