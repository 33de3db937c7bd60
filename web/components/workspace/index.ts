export { Workspace } from "./Workspace";
export { TabColorPicker, type TabColorPickerProps } from "./TabColorPicker";
export { useColorMap } from "./useColorMap";
export { ResizeHandle } from "./ResizeHandle";
export { useWorkspaceFrame, type WorkspaceFrameActions } from "./frameContext";
export { WorkspacePicker, type WorkspacePickerProps, type PickerBridge } from "./picker/WorkspacePicker";
