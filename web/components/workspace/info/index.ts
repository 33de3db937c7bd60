export { WorkspaceInfoPanel, type WorkspaceInfoPanelProps } from "./WorkspaceInfoPanel";
export { WorkspaceInfoDialog, type WorkspaceInfoDialogProps } from "./WorkspaceInfoDialog";
