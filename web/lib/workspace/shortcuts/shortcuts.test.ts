import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { letterOf, matchShortcut } from "./keys";
import { startScheduleTick } from "./schedule";
import { registerAction, type FrameAction } from "../frame/actions";
import { registerKeyOwner } from "../frame/keyOwners";
import { workspaceActions, type WorkspaceActionsState } from "./actions";
import { findTarget, installWorkspaceShortcuts, selectAllInFocused, type ShortcutFrame } from "./shortcuts";

// a view that takes the keys first, and the menu accelerators of a shell's line editing, as a terminal registers itself
afterAll(registerKeyOwner({ id: "terminal", selector: ".orv-terminal", menuKeys: ["w", "p", "a"] }));

/** The window's own actions and, as their views will register them, the palettes', search's and the side sheets'. */
type Options = ShortcutFrame &
  WorkspaceActionsState & {
    paletteOpen?: boolean;
    openPalette?: () => void;
    quickOpenOpen?: boolean;
    openQuickOpen?: () => void;
    globalSearchOpen?: boolean;
    openGlobalSearch?: () => void;
    findBarOpen?: boolean;
    openFindBar?: () => void;
    openEditorSearch?: (editor: Element) => void;
    documentToolsOpen?: boolean;
    closeDocumentTools?: () => void;
    chatSheetOpen?: boolean;
    closeChatSheet?: () => void;
  };

function viewActions(o: () => Options): FrameAction[] {
  const anyOpen = () => !!(o().paletteOpen || o().quickOpenOpen || o().globalSearchOpen);
  // a view that is not mounted has no opener: its action does not apply
  const opener = (open: keyof Options, run: keyof Options, shortcut: FrameAction["shortcut"]): FrameAction => ({
    id: String(shortcut),
    shortcut,
    enabled: () => !o()[open] && typeof o()[run] === "function",
    run: () => (o()[run] as () => void)(),
  });
  const list: FrameAction[] = [
    opener("paletteOpen", "openPalette", "palette"),
    opener("quickOpenOpen", "openQuickOpen", "quickOpen"),
    opener("globalSearchOpen", "openGlobalSearch", "globalSearch"),
  ];
  const find = (ctx: { target: EventTarget | null }) => {
    if (o().findBarOpen || anyOpen()) return null;
    const where = findTarget(ctx.target);
    if (where === "page") return o().openFindBar ?? null;
    if (where && o().openEditorSearch) return () => o().openEditorSearch!(where.editor);
    return null;
  };
  list.push({ id: "find", shortcut: "find", enabled: (ctx) => find(ctx) != null, run: (ctx) => find(ctx)?.() });
  list.push({
    id: "tools.close",
    shortcut: "escape",
    order: 1,
    enabled: () => !!(o().documentToolsOpen && o().closeDocumentTools),
    run: () => o().closeDocumentTools!(),
  });
  list.push({
    id: "sheet.close",
    shortcut: "escape",
    order: 2,
    enabled: () => !!(o().chatSheetOpen && o().closeChatSheet),
    run: () => o().closeChatSheet!(),
  });
  return list;
}

/** Registers the actions over `options` (read on every use) and binds the shortcuts; answers the undo. */
function install(options: () => Options): () => void {
  const offs = [...workspaceActions(options), ...viewActions(options)].map(registerAction);
  const unbind = installWorkspaceShortcuts(options);
  return () => {
    unbind();
    offs.forEach((off) => off());
  };
}

afterEach(() => {
  delete window.__ORVANE__;
  document.body.innerHTML = "";
  vi.useRealTimers();
});

type Mods = Partial<Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "altKey" | "shiftKey">>;
const keys = (key: string, mods: Mods = {}, code = `Key${key.toUpperCase()}`) => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("key matching", () => {
  const ctrl = { ctrlKey: true };
  const meta = { metaKey: true };
  it.each([
    // [key, mods, phase, apple, expected]
    ["k", ctrl, "bubble", false, "palette"],
    ["k", meta, "bubble", false, null], // Super+K belongs to the window manager on Linux
    ["k", meta, "bubble", true, "palette"],
    ["k", ctrl, "bubble", true, "palette"],
    ["w", ctrl, "bubble", false, "closeTab"],
    ["W", { ctrlKey: true, shiftKey: true }, "bubble", false, null],
    ["w", { ctrlKey: true, altKey: true }, "bubble", false, null],
    ["d", ctrl, "capture", false, "splitRow"],
    ["D", { ctrlKey: true, shiftKey: true }, "capture", false, "splitColumn"],
    ["d", { ctrlKey: true, metaKey: true }, "capture", false, null],
    ["d", meta, "capture", true, "splitRow"],
    ["d", ctrl, "capture", true, null], // Ctrl+D stays the terminal's end of input on Apple platforms
    ["d", { ctrlKey: true, altKey: true }, "capture", false, null],
    ["p", ctrl, "capture", false, "print"],
    ["P", { ctrlKey: true, shiftKey: true }, "capture", false, null],
    ["o", ctrl, "capture", false, "quickOpen"],
    ["o", { ctrlKey: true, altKey: true }, "capture", false, null],
    ["F", { ctrlKey: true, shiftKey: true }, "capture", false, "globalSearch"],
    ["f", ctrl, "capture", false, "find"],
    ["f", { ctrlKey: true, altKey: true }, "capture", false, null],
    ["f", {}, "capture", false, null],
    ["ㄹ", ctrl, "capture", false, "find"], // Korean layout: the physical F key
    ["k", ctrl, "capture", false, null],
    ["f", ctrl, "bubble", false, null],
    ["Escape", {}, "bubble", false, "escape"],
  ] as const)("%s %o in %s (apple %s) → %s", (key, mods, phase, apple, expected) => {
    const code = key === "ㄹ" ? "KeyF" : key === "Escape" ? "Escape" : undefined;
    expect(matchShortcut(keys(key, mods, code), phase, apple)).toBe(expected);
  });

  it("reads the physical key only for a one-character non-Latin key", () => {
    expect(letterOf({ key: "Enter", code: "KeyF" })).toBe("");
    expect(letterOf({ key: "ㅁ", code: "KeyA" })).toBe("a");
  });
});

function press(target: EventTarget, key: string, mods: Mods = {}) {
  const ev = new KeyboardEvent("keydown", {
    key,
    code: key.length === 1 ? `Key${key.toUpperCase()}` : key,
    bubbles: true,
    cancelable: true,
    ...mods,
  });
  target.dispatchEvent(ev);
  return ev;
}

describe("shortcuts on the window", () => {
  let options: Options;
  let remove: () => void;
  const calls: string[] = [];
  const rec = (name: string) => () => void calls.push(name);
  beforeEach(() => {
    calls.length = 0;
    options = {
      isDesktop: false,
      apple: false,
      openPalette: rec("palette"),
      hasFocusedDocument: true,
      closeFocusedTab: rec("close"),
      splitFocused: (o) => void calls.push(`split:${o}`),
      printable: { kind: "image", name: "a.png", loaded: true },
      print: rec("print"),
      openQuickOpen: rec("quick"),
      openGlobalSearch: rec("search"),
      openFindBar: rec("find"),
      openEditorSearch: (el) => void calls.push(`editor-search:${el.id}`),
      closeDocumentTools: rec("close-tools"),
      closeChatSheet: rec("close-sheet"),
    };
    remove = install(() => options);
    document.body.innerHTML = `
      <div class="orv-split__cell" data-focused="true"><div class="orv-split__body" id="body"><p id="text">x</p></div></div>
      <div class="orv-terminal"><textarea id="term"></textarea></div>`;
  });
  afterEach(() => remove());

  it("runs each shortcut and suppresses the default", () => {
    const p = document.getElementById("text")!;
    const evs = [
      press(p, "k", { ctrlKey: true }),
      press(p, "w", { ctrlKey: true }),
      press(p, "d", { ctrlKey: true }),
      press(p, "D", { ctrlKey: true, shiftKey: true }),
      press(p, "p", { ctrlKey: true }),
      press(p, "o", { ctrlKey: true }),
      press(p, "F", { ctrlKey: true, shiftKey: true }),
      press(p, "f", { ctrlKey: true }),
    ];
    expect(calls).toEqual(["palette", "close", "split:row", "split:column", "print", "quick", "search", "find"]);
    expect(evs.every((e) => e.defaultPrevented)).toBe(true);
  });

  it("stops Cmd+D and Cmd+P from reaching other handlers, but not the others", () => {
    const seen: string[] = [];
    const other = (e: KeyboardEvent) => void seen.push(e.key);
    window.addEventListener("keydown", other, true);
    const p = document.getElementById("text")!;
    press(p, "d", { ctrlKey: true });
    press(p, "p", { ctrlKey: true });
    press(p, "o", { ctrlKey: true });
    window.removeEventListener("keydown", other, true);
    expect(seen).toEqual(["o"]);
  });

  it("never takes capture-phase keys from a terminal, by focus or by target", () => {
    const term = document.getElementById("term")!;
    const chords: Array<[string, Mods]> = [
      ["d", { ctrlKey: true }],
      ["p", { ctrlKey: true }],
      ["o", { ctrlKey: true }],
      ["F", { ctrlKey: true, shiftKey: true }],
      ["f", { ctrlKey: true }],
    ];
    for (const [key, mods] of chords) expect(press(term, key, mods).defaultPrevented, `from terminal: ${key}`).toBe(false);
    options.focusedPaneOwnsKeys = true;
    const p = document.getElementById("text")!;
    for (const [key, mods] of chords) expect(press(p, key, mods).defaultPrevented, `terminal pane: ${key}`).toBe(false);
    expect(calls).toEqual([]);
    // the bubble-phase palette key still works
    press(p, "k", { ctrlKey: true });
    expect(calls).toEqual(["palette"]);
  });

  it.each([
    ["a palette is open", { paletteOpen: true }, "k"],
    ["no document is focused", { hasFocusedDocument: false }, "w"],
    ["nothing printable is focused", { printable: { kind: "pdf", name: "a.pdf", loaded: true } }, "p"],
    ["the file has not loaded", { printable: { kind: "code", name: "a.ts", loaded: false } }, "p"],
    ["quick open is open", { quickOpenOpen: true }, "o"],
    ["the view is not mounted", { openQuickOpen: undefined }, "o"],
    ["the find bar is open", { findBarOpen: true }, "f"],
    ["global search is open", { globalSearchOpen: true }, "f"],
  ] as const)("leaves the key alone when %s", (_, extra, key) => {
    Object.assign(options, extra);
    expect(press(document.getElementById("text")!, key, { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(calls).toEqual([]);
  });

  it("finds in a code editor, or leaves the key to text areas, frames and the editor itself", () => {
    const body = document.getElementById("body")!;
    body.innerHTML = `<div class="cm-editor" id="cm"><div class="cm-content" id="cm-line">code</div></div>`;
    expect(press(document.getElementById("cm-line")!, "f", { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(press(document.body, "f", { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(calls).toEqual(["editor-search:cm"]);
    calls.length = 0;
    for (const inner of [`<textarea></textarea>`, `<iframe title="HTML preview"></iframe>`]) {
      body.innerHTML = inner;
      expect(press(document.body, "f", { ctrlKey: true }).defaultPrevented).toBe(false);
    }
    expect(calls).toEqual([]);
  });

  it("looks at the first pane's body when no cell is marked focused", () => {
    document.body.innerHTML = `
      <div class="orv-split__cell"><div class="orv-split__body"><textarea></textarea></div></div>
      <div class="orv-split__cell"><div class="orv-split__body"><p>x</p></div></div>`;
    expect(press(document.body, "f", { ctrlKey: true }).defaultPrevented).toBe(false);
  });

  it("closes document tools, else the chat sheet, on Escape", () => {
    expect(press(document.body, "Escape").defaultPrevented).toBe(false);
    options.chatSheetOpen = true;
    press(document.body, "Escape");
    options.documentToolsOpen = true;
    press(document.body, "Escape");
    expect(calls).toEqual(["close-sheet", "close-tools"]);
  });

  it("leaves every key to an open modal dialog, menu or popover", () => {
    options.documentToolsOpen = true;
    const chords: Array<[string, Mods]> = [
      ["d", { ctrlKey: true }],
      ["D", { ctrlKey: true, shiftKey: true }],
      ["k", { ctrlKey: true }],
      ["w", { ctrlKey: true }],
      ["p", { ctrlKey: true }],
      ["o", { ctrlKey: true }],
      ["f", { ctrlKey: true }],
      ["Escape", {}],
    ];
    for (const holder of [
      '<div role="dialog" aria-modal="true"><textarea id="in"></textarea></div>',
      '<div role="menu"><button id="in">x</button></div>',
      '<div data-orvane-popover><input id="in"></div>',
    ]) {
      document.body.insertAdjacentHTML("beforeend", `<div id="holder">${holder}</div>`);
      for (const target of [document.getElementById("in")!, document.getElementById("text")!]) {
        for (const [key, mods] of chords) expect(press(target, key, mods).defaultPrevented, `${holder} ${key}`).toBe(false);
      }
      document.getElementById("holder")!.remove();
    }
    expect(calls).toEqual([]);
    // a hidden one holds nothing
    document.body.insertAdjacentHTML("beforeend", '<div hidden><div role="dialog" aria-modal="true"></div></div>');
    press(document.getElementById("text")!, "d", { ctrlKey: true });
    expect(calls).toEqual(["split:row"]);
  });

  it("lets a focused text field handle its keys first, and acts only on those it leaves alone", () => {
    document.body.insertAdjacentHTML("beforeend", '<input id="field"><textarea id="area"></textarea>');
    const field = document.getElementById("field")!;
    const area = document.getElementById("area")!;
    area.addEventListener("keydown", (e) => e.preventDefault()); // a field with its own Ctrl+D, Ctrl+P …
    const order: string[] = [];
    field.addEventListener("keydown", () => void order.push("field"));
    options.splitFocused = (o) => void (calls.push(`split:${o}`), order.push("split"));
    press(field, "d", { ctrlKey: true });
    expect(order).toEqual(["field", "split"]);
    press(area, "d", { ctrlKey: true });
    press(area, "p", { ctrlKey: true });
    press(area, "o", { ctrlKey: true });
    expect(calls).toEqual(["split:row"]);
  });

  it("binds nothing once removed", () => {
    remove();
    expect(press(document.body, "k", { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(calls).toEqual([]);
  });
});

describe("application menu events", () => {
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it("route close-tab, print and select-all on the desktop", async () => {
    const fake = installFakeShell();
    const calls: string[] = [];
    let printable: Options["printable"] = null;
    const remove = install(() => ({
      isDesktop: true,
      apple: false,
      hasFocusedDocument: true,
      closeFocusedTab: () => calls.push("close"),
      splitFocused: () => {},
      printable,
      print: (d) => void calls.push(`print:${d.kind}`),
    }));
    await flush();
    fake.emit("menu:close-tab", null);
    fake.emit("menu:print", null); // nothing printable: nothing happens
    printable = { kind: "text", name: "a.txt", loaded: true };
    fake.emit("menu:print", null);
    expect(calls).toEqual(["close", "print:text"]);
    // behind a modal dialog the tab and the document stay; select-all still selects inside it
    document.body.innerHTML = '<div role="dialog" aria-modal="true"><input id="q" value="match (n) return n"></div>';
    const q = document.getElementById("q") as HTMLInputElement;
    q.focus();
    fake.emit("menu:close-tab", null);
    fake.emit("menu:print", null);
    fake.emit("menu:select-all", null);
    expect(calls).toEqual(["close", "print:text"]);
    expect([q.selectionStart, q.selectionEnd]).toEqual([0, q.value.length]);
    remove();
    await flush();
    expect(fake.unlistened.sort()).toEqual(["menu:close-tab", "menu:print", "menu:select-all"]);
  });

  it("send their accelerator on to a focused terminal instead of acting", async () => {
    const fake = installFakeShell();
    document.body.innerHTML = `<div class="orv-terminal"><textarea id="term">ls -la</textarea></div>`;
    const term = document.getElementById("term") as HTMLTextAreaElement;
    term.focus();
    const select = vi.spyOn(term, "select");
    const keys: string[] = [];
    term.addEventListener("keydown", (e) => keys.push(`${e.ctrlKey ? "ctrl+" : ""}${e.key}`));
    const calls: string[] = [];
    const remove = install(() => ({
      isDesktop: true,
      apple: false,
      hasFocusedDocument: true,
      closeFocusedTab: () => void calls.push("close"),
      splitFocused: () => {},
      printable: { kind: "text", name: "a.txt", loaded: true },
      print: () => void calls.push("print"),
    }));
    await flush();
    for (const name of ["menu:close-tab", "menu:print", "menu:select-all"]) fake.emit(name, null);
    remove();
    expect(calls).toEqual([]);
    expect(select).not.toHaveBeenCalled();
    expect(keys).toEqual(["ctrl+w", "ctrl+p", "ctrl+a"]);
  });

  it("subscribes to nothing off the desktop", async () => {
    const fake = installFakeShell();
    const remove = install(() => ({
      isDesktop: false,
      hasFocusedDocument: true,
      closeFocusedTab: () => {},
      splitFocused: () => {},
      printable: null,
    }));
    await flush();
    fake.emit("menu:close-tab", null);
    remove();
    expect(fake.unlistened).toEqual([]);
  });
});

describe("menu select-all", () => {
  it.each(["password", "text", "search", "url", "tel", "email"])("selects the whole text of an input of type %s without a key event", (type) => {
    document.body.innerHTML = `<input type="${type}" value="secret-value">`;
    const input = document.querySelector("input")!;
    input.focus();
    const select = vi.spyOn(input, "select");
    const keys = vi.fn();
    window.addEventListener("keydown", keys);
    selectAllInFocused(false);
    window.removeEventListener("keydown", keys);
    expect(keys).not.toHaveBeenCalled();
    expect(select).toHaveBeenCalledTimes(1);
  });

  it.each([
    [false, { ctrlKey: true, metaKey: false }],
    [true, { ctrlKey: false, metaKey: true }],
  ])("forwards a cancellable key-down of a (apple %s) to anything else, and selects all unless cancelled", (apple, mods) => {
    document.body.innerHTML = `<div id="tree" tabindex="0"></div>`;
    const tree = document.getElementById("tree")!;
    tree.focus();
    const exec = vi.fn(() => true);
    document.execCommand = exec;
    const seen: KeyboardEvent[] = [];
    const onKey = (e: KeyboardEvent) => seen.push(e);
    window.addEventListener("keydown", onKey);
    selectAllInFocused(apple);
    expect(
      seen.map((e) => ({
        key: e.key,
        code: e.code,
        ctrlKey: e.ctrlKey,
        metaKey: e.metaKey,
        bubbles: e.bubbles,
        cancelable: e.cancelable,
        target: e.target,
      })),
    ).toEqual([{ key: "a", code: "KeyA", ...mods, bubbles: true, cancelable: true, target: tree }]);
    expect(exec).toHaveBeenCalledWith("selectAll");
    exec.mockClear();
    tree.addEventListener("keydown", (e) => e.preventDefault());
    selectAllInFocused(apple);
    window.removeEventListener("keydown", onKey);
    expect(exec).not.toHaveBeenCalled();
  });
});

describe("schedule tick", () => {
  it("ticks 5 s after the start, then every 60 s, and on every schedule://tick; stops on all three", async () => {
    vi.useFakeTimers();
    const fake = installFakeShell();
    const tick = vi.fn();
    const stop = startScheduleTick(tick);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(tick).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(tick).toHaveBeenCalledTimes(1);
    fake.emit("schedule://tick", null);
    expect(tick).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(tick).toHaveBeenCalledTimes(4);
    stop();
    fake.emit("schedule://tick", null);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(tick).toHaveBeenCalledTimes(4);
    expect(fake.unlistened).toEqual(["schedule://tick"]);
  });
});
