// The workspace window's own actions: closing the focused tab, splitting the focused pane,
// printing the focused document and the menu's select-all. The frame registers them while it is
// mounted, over the state it reads on each use.
import { isPrintable, printDocument, type PrintableDocument } from "../print";
import type { FrameAction } from "../frame/actions";

import { MENU_EVENTS, selectAllInFocused } from "./shortcuts";

/** What the window's own actions read; asked afresh on every use. */
export interface WorkspaceActionsState {
  /** A document is focused (its tab can be closed). */
  hasFocusedDocument: boolean;
  closeFocusedTab(): void;
  splitFocused(orient: "row" | "column"): void;
  /** The focused document as the print flow sees it. */
  printable: PrintableDocument | null;
  /** Prints it; the print flow's own operation unless given. */
  print?(doc: PrintableDocument): void;
  /** Opens another workspace (the folder dialog on the desktop); absent where the frame offers none. */
  changeWorkspace?(): void;
}

export function workspaceActions(state: () => WorkspaceActionsState): FrameAction[] {
  const printable = () => {
    const doc = state().printable;
    return doc && isPrintable(doc) ? doc : null;
  };
  return [
    {
      id: "workspace.closeTab",
      shortcut: "closeTab",
      menu: { event: MENU_EVENTS.closeTab, accelerator: "w" },
      enabled: () => state().hasFocusedDocument,
      run: () => state().closeFocusedTab(),
    },
    {
      id: "workspace.splitRow",
      shortcut: "splitRow",
      run: () => state().splitFocused("row"),
    },
    {
      id: "workspace.splitColumn",
      shortcut: "splitColumn",
      run: () => state().splitFocused("column"),
    },
    {
      id: "workspace.print",
      shortcut: "print",
      menu: { event: MENU_EVENTS.print, accelerator: "p" },
      enabled: () => printable() != null,
      run: () => {
        const doc = printable();
        if (!doc) return;
        const print = state().print ?? ((d: PrintableDocument) => void printDocument(d));
        print(doc);
      },
    },
    {
      id: "workspace.change",
      labelKey: "workspace.cmd.changeWorkspace",
      paletteOrder: 70,
      enabled: () => state().changeWorkspace != null,
      run: () => state().changeWorkspace?.(),
    },
    {
      id: "workspace.selectAll",
      menu: { event: MENU_EVENTS.selectAll, accelerator: "a" },
      run: (ctx) => selectAllInFocused(ctx.apple),
    },
  ];
}
