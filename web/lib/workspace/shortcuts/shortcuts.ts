import { listenScoped } from "@/lib/client";

import { actions, applicableAction, type FrameAction } from "../frame/actions";
import { insideKeyOwner, keyOwnerAt } from "../frame/keyOwners";
import { CAPTURE_SHORTCUTS, EXCLUSIVE_SHORTCUTS, isApplePlatform, matchShortcut, type Phase, type ShortcutId } from "./keys";

export const MENU_EVENTS = {
  closeTab: "menu:close-tab",
  print: "menu:print",
  selectAll: "menu:select-all",
} as const;

/** A code editor; it has its own search. */
export const CODE_EDITOR_SELECTOR = ".cm-editor";

/** What the key handling reads of the frame itself; read afresh for every key and event. */
export interface ShortcutFrame {
  /** The window runs in the desktop shell: the application menu's events are handled too. */
  isDesktop: boolean;
  /** Overrides the platform test (Cmd on Apple platforms, Ctrl elsewhere). */
  apple?: boolean;
  /** The focused pane shows a document whose view takes the keys (`DocumentKind.ownsKeys`). */
  focusedPaneOwnsKeys?: boolean;
}

function inside(target: EventTarget | null, selector: string): boolean {
  return target instanceof Element && target.closest(selector) !== null;
}

/** The body of the focused pane: the cell marked focused, else the first cell. */
export function focusedPaneBody(doc: Document = document): Element | null {
  return doc.querySelector('.orv-split__cell[data-focused="true"] .orv-split__body') ?? doc.querySelector(".orv-split__body");
}

/**
 * What Cmd/Ctrl + F searches from `target`: the code editor of the focused pane (it has its own
 * search), the page (the find bar), or nothing (null: the key is left alone, as inside a code
 * editor, and over text areas and frames, which search themselves).
 */
export function findTarget(target: EventTarget | null, doc: Document = document): { editor: Element } | "page" | null {
  if (inside(target, CODE_EDITOR_SELECTOR)) return null;
  const body = focusedPaneBody(doc);
  if (!body) return null;
  const editor = body.querySelector(CODE_EDITOR_SELECTOR);
  if (editor) return { editor };
  if (body.querySelector("textarea, iframe")) return null;
  return "page";
}

/** The action a shortcut runs now: the first registered for it that applies, or null. */
export function decideShortcut(id: ShortcutId, frame: ShortcutFrame, target: EventTarget | null): FrameAction | null {
  if (CAPTURE_SHORTCUTS.has(id) && (frame.focusedPaneOwnsKeys || insideKeyOwner(target))) return null;
  return applicableAction((a) => a.shortcut === id, { target, apple: frame.apple ?? isApplePlatform() }) ?? null;
}

const TEXT_INPUT_TYPES: ReadonlySet<string> = new Set(["text", "search", "url", "tel", "email", "password"]);

/** A plain text field: a text area, or an input that takes text. */
export function isTextField(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type));
}

/**
 * What holds the keys while it is open: a modal dialog, a menu, or a popover (marked
 * `data-orvane-popover`). The window's own shortcuts leave every key to it.
 */
export const OVERLAY_SELECTOR = '[aria-modal="true"], [role="alertdialog"], [role="menu"], [data-orvane-popover]';

/** Whether a modal dialog, menu or popover is open in `doc`. */
export function overlayOpen(doc: Document = document): boolean {
  return [...doc.querySelectorAll(OVERLAY_SELECTOR)].some((el) => !el.closest("[hidden]"));
}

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
 * When the focused element is inside a view that takes Ctrl + <letter> for itself
 * (`registerKeyOwner`), sends the focused element a synthetic key-down of that chord (as the
 * keyboard would have) and answers true; otherwise answers false.
 */
export function forwardToKeyOwner(letter: string, doc: Document = document): boolean {
  const el = doc.activeElement;
  if (!el || !keyOwnerAt(el)?.owner.menuKeys?.includes(letter)) return false;
  const event = new KeyboardEvent("keydown", { key: letter, code: `Key${letter.toUpperCase()}`, ctrlKey: true, bubbles: true, cancelable: true });
  forwarded.add(event);
  el.dispatchEvent(event);
  return true;
}

/** Key events sent on to a terminal; the window's own shortcuts never act on them. */
const forwarded = new WeakSet<Event>();

/**
 * Which shortcut a key event is for the window in this phase. A focused text field sees its keys
 * first: the capture-phase chords are taken from it only in the bubble phase, once it has left
 * them alone (not cancelled, not stopped).
 */
function shortcutOf(event: KeyboardEvent, phase: Phase, apple: boolean): ShortcutId | null {
  const id = matchShortcut(event, phase, apple);
  if (!isTextField(event.target)) return id;
  if (phase === "capture") return null;
  if (id) return id;
  const early = matchShortcut(event, "capture", apple);
  return early && CAPTURE_SHORTCUTS.has(early) ? early : null;
}

/**
 * Binds the workspace window's shortcuts on the window and, on the desktop, the events of the
 * application menu that registered actions name (following the list as actions come and go);
 * `frame` is read afresh for every key and event. Nothing acts while a modal dialog, menu or
 * popover is open (the menu's select-all excepted, which selects inside it). Returns the
 * unbinding function.
 */
export function installWorkspaceShortcuts(frame: () => ShortcutFrame): () => void {
  const onKey = (phase: Phase) => (event: KeyboardEvent) => {
    if (forwarded.has(event) || (event.defaultPrevented && phase === "bubble")) return;
    const f = frame();
    const apple = f.apple ?? isApplePlatform();
    const id = shortcutOf(event, phase, apple);
    if (!id || overlayOpen()) return;
    const action = decideShortcut(id, f, event.target);
    if (!action) return;
    event.preventDefault();
    if (EXCLUSIVE_SHORTCUTS.has(id)) event.stopImmediatePropagation();
    action.run({ target: event.target, apple });
  };
  const capture = onKey("capture");
  const bubble = onKey("bubble");
  window.addEventListener("keydown", capture, true);
  window.addEventListener("keydown", bubble);

  const menu = new Map<string, () => void>();
  const onMenu = (name: string) => () => {
    const bound = (a: FrameAction) => a.menu?.event === name;
    // a menu accelerator that the focused view takes for itself goes on to the view
    const letter = actions.list().find((a) => bound(a) && a.menu?.accelerator)?.menu?.accelerator;
    if (letter && forwardToKeyOwner(letter)) return;
    if (name !== MENU_EVENTS.selectAll && overlayOpen()) return;
    const ctx = { target: null, apple: frame().apple ?? isApplePlatform() };
    applicableAction(bound, ctx)?.run(ctx);
  };
  const syncMenu = () => {
    const names = new Set(actions.list().flatMap((a) => (a.menu ? [a.menu.event] : [])));
    for (const [name, off] of menu) if (!names.has(name)) (off(), menu.delete(name));
    for (const name of names) if (!menu.has(name)) menu.set(name, listenScoped(name, onMenu(name)));
  };
  const unwatch = frame().isDesktop ? actions.subscribe(syncMenu) : () => {};
  if (frame().isDesktop) syncMenu();
  return () => {
    window.removeEventListener("keydown", capture, true);
    window.removeEventListener("keydown", bubble);
    unwatch();
    for (const off of menu.values()) off();
    menu.clear();
  };
}
