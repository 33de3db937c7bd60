// The source-control views: the panel of one repository and the diff pane, its modal and the two
// diff renderers (the terminal panes' diff view shares the unified one).
export { SourceControlPanel, type SourceControlPanelProps } from "./SourceControlPanel";
export { DiffPane, type DiffPaneProps, type DiffTarget } from "./DiffPane";
export { DiffModal } from "./DiffModal";
export { UnifiedDiff } from "./UnifiedDiff";
export { SplitDiff } from "./SplitDiff";
export { contributeTerminalGitSource } from "./terminalSource";
