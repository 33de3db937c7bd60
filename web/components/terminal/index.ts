// The terminal panes and what they contribute to the workspace window.
export { TerminalPane, type TerminalPaneProps } from "./TerminalPane";
export { GitFooter } from "./GitFooter";
export { WorktreeDiffDialog } from "./WorktreeDiffDialog";
export { contributeTerminal } from "./contribute";
export { TerminalSplit, type TerminalSplitProps } from "./TerminalSplit";
export { TerminalWorktreePrompt, type TerminalWorktreePromptProps } from "./TerminalWorktreePrompt";
