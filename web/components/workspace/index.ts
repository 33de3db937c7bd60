// The workspace window's public face: the frame, and what other subsystems' views use of it.
// (The workspace picker stays out: the frame loads it on demand.)
export { Workspace } from "./Workspace";
export { TabColorPicker, type TabColorPickerProps } from "./TabColorPicker";
export { useColorMap } from "./useColorMap";
export { ResizeHandle } from "./ResizeHandle";
export { useWorkspaceFrame, type WorkspaceFrameActions } from "./frameContext";
export * from "./statusbar";
export { contributeBookmarks, BookmarksPopover, type BookmarksPopoverProps } from "./bookmarks";
export { contributeWorkspaceSync } from "./syncNotice";
export { copyText } from "./tabs/clipboard";
export { clampMenu } from "./menus";
