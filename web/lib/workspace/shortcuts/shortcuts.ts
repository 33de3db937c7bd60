import { listenScoped } from "@/lib/client/shell";
import { isPrintable, printDocument, type PrintableDocument } from "@/lib/workspace/print";

import { CAPTURE_SHORTCUTS, isApplePlatform, matchShortcut, type Phase, type ShortcutId } from "./keys";

export const MENU_EVENTS = {
  closeTab: "menu:close-tab",
  print: "menu:print",
  selectAll: "menu:select-all",
} as const;

/** The element of a terminal pane; keys from inside it belong to the terminal. */
export const TERMINAL_SELECTOR = ".orv-terminal";
/** A code editor; it has its own search. */
export const CODE_EDITOR_SELECTOR = ".cm-editor";

/**
 * What the shortcuts read and do. Every field is read when a key arrives. A shortcut whose
 * action is missing is not handled at all: its key is left to the page, so views that are not
 * mounted yet leave no dead keys behind.
 */
export interface WorkspaceShortcutOptions {
  /** The window runs in the desktop shell: the application menu's events are handled too. */
  isDesktop: boolean;
  /** Overrides the platform test (Cmd on Apple platforms, Ctrl elsewhere). */
  apple?: boolean;

  paletteOpen?: boolean;
  openPalette?: () => void;

  /** A document is focused (its tab can be closed). */
  hasFocusedDocument?: boolean;
  closeFocusedTab?: () => void;

  /** The focused pane shows a terminal. */
  focusedPaneIsTerminal?: boolean;
  splitFocused?: (orient: "row" | "column") => void;

  /** The focused document as the print flow sees it. */
  printable?: PrintableDocument | null;
  /** Prints it; the print flow's own operation unless given. */
  print?: (doc: PrintableDocument) => void;

  quickOpenOpen?: boolean;
  openQuickOpen?: () => void;

  globalSearchOpen?: boolean;
  openGlobalSearch?: () => void;

  findBarOpen?: boolean;
  openFindBar?: () => void;
  /** Opens a code editor's own search panel and focuses it. */
  openEditorSearch?: (editor: Element) => void;

  documentToolsOpen?: boolean;
  closeDocumentTools?: () => void;
  chatSheetOpen?: boolean;
  closeChatSheet?: () => void;
}

function inside(target: EventTarget | null, selector: string): boolean {
  return target instanceof Element && target.closest(selector) !== null;
}

/** The body of the focused pane: the cell marked focused, else the first cell. */
export function focusedPaneBody(doc: Document = document): Element | null {
  return doc.querySelector('.orv-split__cell[data-focused="true"] .orv-split__body') ?? doc.querySelector(".orv-split__body");
}

type Run = () => void;

/** What Cmd/Ctrl + F does now, or null when the key is left alone. */
function decideFind(o: WorkspaceShortcutOptions, target: EventTarget | null): Run | null {
  if (o.findBarOpen || o.paletteOpen || o.quickOpenOpen || o.globalSearchOpen) return null;
  if (inside(target, CODE_EDITOR_SELECTOR)) return null;
  const body = focusedPaneBody();
  if (!body) return null;
  const editor = body.querySelector(CODE_EDITOR_SELECTOR);
  if (editor) return o.openEditorSearch ? () => o.openEditorSearch!(editor) : null;
  if (body.querySelector("textarea, iframe")) return null;
  return o.openFindBar ?? null;
}

function printRun(o: WorkspaceShortcutOptions): Run | null {
  const doc = o.printable;
  if (!doc || !isPrintable(doc)) return null;
  const print = o.print ?? ((d: PrintableDocument) => void printDocument(d));
  return () => print(doc);
}

/** The action of a matched shortcut under the current state, or null when it does not apply. */
export function decideShortcut(id: ShortcutId, o: WorkspaceShortcutOptions, target: EventTarget | null): Run | null {
  if (CAPTURE_SHORTCUTS.has(id) && (o.focusedPaneIsTerminal || inside(target, TERMINAL_SELECTOR))) return null;
  switch (id) {
    case "palette":
      return o.paletteOpen ? null : (o.openPalette ?? null);
    case "closeTab":
      return o.hasFocusedDocument ? (o.closeFocusedTab ?? null) : null;
    case "splitRow":
    case "splitColumn": {
      const split = o.splitFocused;
      return split ? () => split(id === "splitRow" ? "row" : "column") : null;
    }
    case "print":
      return printRun(o);
    case "quickOpen":
      return o.quickOpenOpen ? null : (o.openQuickOpen ?? null);
    case "globalSearch":
      return o.globalSearchOpen ? null : (o.openGlobalSearch ?? null);
    case "find":
      return decideFind(o, target);
    case "escape":
      if (o.documentToolsOpen && o.closeDocumentTools) return o.closeDocumentTools;
      if (o.chatSheetOpen && o.closeChatSheet) return o.closeChatSheet;
      return null;
  }
}

const TEXT_INPUT_TYPES: ReadonlySet<string> = new Set(["text", "search", "url", "tel", "email", "password"]);

/**
 * The application menu's select-all: a focused text field selects its whole text; anything
 * else gets a synthetic Cmd/Ctrl + A key-down, and when no handler cancels it the document's
 * own select-all runs.
 */
export function selectAllInFocused(apple: boolean = isApplePlatform(), doc: Document = document): void {
  const el = doc.activeElement;
  if (el instanceof HTMLTextAreaElement || (el instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(el.type))) {
    el.select();
    return;
  }
  const target = el ?? doc.body;
  if (!target) return;
  const event = new KeyboardEvent("keydown", {
    key: "a",
    code: "KeyA",
    metaKey: apple,
    ctrlKey: !apple,
    bubbles: true,
    cancelable: true,
  });
  if (target.dispatchEvent(event) && typeof doc.execCommand === "function") doc.execCommand("selectAll");
}

/**
 * When the focused element is inside a terminal, sends it a synthetic Ctrl + <letter> key-down
 * (as the keyboard would have) and answers true; otherwise answers false.
 */
export function forwardToTerminal(letter: string, doc: Document = document): boolean {
  const el = doc.activeElement;
  if (!(el instanceof Element) || !el.closest(TERMINAL_SELECTOR)) return false;
  const event = new KeyboardEvent("keydown", { key: letter, code: `Key${letter.toUpperCase()}`, ctrlKey: true, bubbles: true, cancelable: true });
  forwarded.add(event);
  el.dispatchEvent(event);
  return true;
}

/** Key events sent on to a terminal; the window's own shortcuts never act on them. */
const forwarded = new WeakSet<Event>();

/**
 * Binds the workspace window's shortcuts on the window and, on the desktop, the application
 * menu's events; `options` is read afresh for every key and event. Returns the unbinding function.
 */
export function installWorkspaceShortcuts(options: () => WorkspaceShortcutOptions): () => void {
  const onKey = (phase: Phase) => (event: KeyboardEvent) => {
    if (forwarded.has(event) || (event.defaultPrevented && phase === "bubble")) return;
    const o = options();
    const id = matchShortcut(event, phase, o.apple ?? isApplePlatform());
    if (!id) return;
    const run = decideShortcut(id, o, event.target);
    if (!run) return;
    event.preventDefault();
    if (id === "splitRow" || id === "splitColumn" || id === "print") event.stopImmediatePropagation();
    run();
  };
  const capture = onKey("capture");
  const bubble = onKey("bubble");
  window.addEventListener("keydown", capture, true);
  window.addEventListener("keydown", bubble);

  const menu: Array<() => void> = [];
  if (options().isDesktop) {
    // The menu's accelerators (Ctrl+W, Ctrl+P, Ctrl+A) are the shell's delete-word, previous-line
    // and line-start keys: with a terminal focused they go on to the terminal instead.
    const unlessTerminal = (letter: string, run: () => void) => () => {
      if (!forwardToTerminal(letter)) run();
    };
    menu.push(
      listenScoped(MENU_EVENTS.closeTab, unlessTerminal("w", () => decideShortcut("closeTab", options(), null)?.())),
      listenScoped(MENU_EVENTS.print, unlessTerminal("p", () => printRun(options())?.())),
      listenScoped(MENU_EVENTS.selectAll, unlessTerminal("a", () => selectAllInFocused(options().apple ?? isApplePlatform()))),
    );
  }
  return () => {
    window.removeEventListener("keydown", capture, true);
    window.removeEventListener("keydown", bubble);
    for (const off of menu) off();
  };
}
