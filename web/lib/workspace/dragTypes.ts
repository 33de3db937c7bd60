// The data types that the workspace's own drags carry, so that every place that starts a drag and
// every place that takes the drop agree on one name.

/** A document dragged out of the file tree: JSON {root, relPath, name, kind, isFile}. */
export const FILE_DRAG_TYPE = "application/x-orvane-file";
/** Rows of the file tree being moved: the first row's key (the rows travel beside the drag). */
export const MOVE_DRAG_TYPE = "application/x-orvane-move";
/** A document tab: JSON {root, relPath}. */
export const TAB_DRAG_TYPE = "application/x-orvane-tab";
/** A workspace tab: the workspace's root. */
export const WSTAB_DRAG_TYPE = "application/x-orvane-wstab";
/** Files dragged in from the system (the browser's own type). */
export const SYSTEM_FILES_DRAG_TYPE = "Files";
