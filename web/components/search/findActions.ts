// The window's actions of search and find: Cmd/Ctrl+Shift+F opens the workspace search, Cmd/Ctrl+F
// finds in the focused pane (the code editor's own search there, else the find bar), or focuses
// the open find bar.
import { findBarOpen, globalSearchOpen } from "@/lib/search";
import { CODE_EDITOR_SELECTOR, findTarget, focusedPaneBody, type ActionContext, type FrameAction } from "@/lib/workspace";

import { focusFindInput } from "./FindBar";

/** A palette or modal dialog of the window is open: Cmd/Ctrl+F opens nothing then. */
function overlayOpen(doc: Document = document): boolean {
  return doc.querySelector('.orv-palette__overlay, [role="dialog"][aria-modal="true"]') !== null;
}

let container: Element | null = null;

/** The page element the open find bar searches. */
export function findBarContainer(): Element | null {
  return container?.isConnected ? container : focusedPaneBody();
}

function openEditorSearch(editor: Element): void {
  void import("./editorSearch").then((m) => m.openEditorSearch(editor));
}

/** What Cmd/Ctrl+F does now, or null to leave the key alone. */
function findAction(ctx: ActionContext): (() => void) | null {
  if (findBarOpen.get() || globalSearchOpen.get() || overlayOpen()) return null;
  const where = findTarget(ctx.target);
  if (where === "page")
    return () => {
      container = focusedPaneBody();
      findBarOpen.set(true);
    };
  if (where) return () => openEditorSearch(where.editor);
  return null;
}

const insideEditor = (target: EventTarget | null) => target instanceof Element && target.closest(CODE_EDITOR_SELECTOR) !== null;

export function searchActions(): FrameAction[] {
  return [
    {
      id: "global-search",
      labelKey: "workspace.cmd.search",
      paletteOrder: 30,
      shortcut: "globalSearch",
      enabled: () => !globalSearchOpen.get(),
      run: () => globalSearchOpen.set(true),
    },
    {
      id: "find.focus",
      shortcut: "find",
      order: -1,
      enabled: (ctx) => findBarOpen.get() && !insideEditor(ctx.target),
      run: () => void focusFindInput(),
    },
    { id: "find", shortcut: "find", enabled: (ctx) => findAction(ctx) != null, run: (ctx) => findAction(ctx)?.() },
  ];
}
