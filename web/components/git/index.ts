// The source-control views: the panel of one repository and the diff pane, its modal and the two
// diff renderers (the terminal panes' diff view shares the unified one).
export { SourceControlPanel, type SourceControlPanelProps } from "./SourceControlPanel";
export { DiffPane, type DiffPaneProps, type DiffTarget } from "./DiffPane";
export { DiffModal } from "./DiffModal";
export { UnifiedDiff } from "./UnifiedDiff";
export { SplitDiff } from "./SplitDiff";
// The smaller views around the git window (the window itself loads on first use), and what git contributes to the main window.
export { GitTreeDialog } from "./window/GitTreeDialog";
export { PrListPopover, type PrListPopoverProps } from "./window/PrListPopover";
export { SafeMarkdown, safeAddress } from "./window/SafeMarkdown";
export { contributeGit, GitViewsHost } from "./contribute";
export { contributeTerminalGitSource } from "./terminalSource";
