export { WorkspaceInfoPanel, type WorkspaceInfoPanelProps } from "./WorkspaceInfoPanel";
