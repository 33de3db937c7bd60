export { StatusBar, type StatusBarProps } from "./StatusBar";
export * from "./items";
export { type PermissionRequest } from "./chips";
export * from "./model";
export { startTerminalSessionRefresh, type TerminalSessionListing } from "./sessions";
