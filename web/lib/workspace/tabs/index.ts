// Document tabs, panes and split: the references, the stores and the fan-out after rename,
// move and delete.
export * from "./docRef";
// the pure models, under their own names (the store's operations carry the plain names)
export * as openDocsModel from "./openDocs";
export * as paneModel from "./paneTree";
export { openDocsKey, type OpenDocs, type OpenTab } from "./openDocs";
export {
  layoutPanes,
  leavesOf,
  panesKey,
  MIN_RATIO,
  MAX_RATIO,
  type Orient,
  type PaneLayout,
  type PaneLeaf,
  type PaneNode,
  type PaneSplit,
  type PaneState,
  type Rect,
} from "./paneTree";
export * from "./references";
export * from "./docKinds";
export * from "./drafts";
export * from "./noteView";
export * from "./htmlModes";
export * from "./displayTabs";
export * from "./newNote";
export * from "./navigation";
export * from "./recents";
export * from "./pageMenu";
export {
  attachWorkspace,
  closeAllTabs,
  closeDocument,
  closeOtherTabs,
  closePane,
  closeTabsToRight,
  focusPane,
  focusedRefOf,
  isSplitState,
  getTabsState,
  isPinned,
  loadWorkspaceTabs,
  moveOpenDocument,
  movePaneDocument,
  onDocumentOpened,
  openDocument,
  orderedTabs,
  reorderTab,
  setNoteMode,
  setSplitRatio,
  setTabColor,
  showInPane,
  splitFocusedPane,
  subscribeTabs,
  tabColor,
  tabPinsKey,
  TAB_COLORS_KEY,
  togglePin,
  toggleMaximizePane,
  useTabsState,
  type NoteMode,
  type OpenOptions,
  type TabsState,
} from "./store";
export * from "./failedDocs";
export * from "./unsaved";
