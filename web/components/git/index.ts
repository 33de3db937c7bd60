// The source-control views: the panel of one repository and the diff pane, its modal and the two
// diff renderers (the terminal panes' diff view shares the unified one).
export { SourceControlPanel, type SourceControlPanelProps } from "./SourceControlPanel";
export { DiffPane, type DiffPaneProps, type DiffTarget } from "./DiffPane";
export { DiffModal } from "./DiffModal";
export { UnifiedDiff } from "./UnifiedDiff";
export { SplitDiff } from "./SplitDiff";
// The git window and the smaller views around it, and what git contributes to the main window.
export { GitFullView, type GitFullViewProps } from "./window/GitFullView";
export { GitTreeDialog } from "./window/GitTreeDialog";
export { PrListPopover, type PrListPopoverProps } from "./window/PrListPopover";
export { SafeMarkdown, safeAddress } from "./window/SafeMarkdown";
export { contributeGit } from "./contribute";
