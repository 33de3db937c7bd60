// Terminals in the front end: the command client, session paths, themes, the sessions registry,
// agent terminal records, the input bridge and the pane's controller.
export * from "./client";
export * from "./paths";
export * from "./theme";
export * from "./registry";
export * from "./agents";
export * from "./launch";
export * from "./inputBridge";
export * from "./gitSource";
export { openPane, type PaneController, type PaneOptions, type PaneDeps } from "./pane";
export { loadXterm, TERMINAL_FONT_FAMILY, type TerminalFactory, type PaneTerminal, type LoadedTerminal } from "./xterm";
export { XTERM_PATCHES, XtermPatches, type XtermPatchName } from "./xtermPatches";
export * from "./open";
export * from "./split";
export * from "./worktree";
export * from "./splitting";
export * from "./sshProfiles";
export * from "./sshForm";
export * from "./sshDialog";
export * from "./passkeyVault";
export * from "./sessionsMenu";
export { startTerminalSessionRefresh } from "./sessionRefresh";
export * from "./docKind";
