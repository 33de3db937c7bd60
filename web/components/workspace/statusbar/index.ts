export { StatusBar, type PermissionRequest, type StatusBarProps } from "./StatusBar";
export * from "./model";
export { startTerminalSessionRefresh, type TerminalSessionListing } from "./sessions";
export { useScheduleTick, useWorkspaceShortcuts, type WorkspaceShortcutOptions } from "@/lib/workspace/shortcuts";
