import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const data = vi.hoisted(() => ({
  notes: new Map<string, { body: string; title: string; secret?: boolean; updated?: string }>(),
  listed: [] as Array<{ relPath: string; name: string; modifiedMs: number; downloaded: boolean }>,
  files: new Map<string, { base64: string; mime: string }>(),
  ops: { createNote: vi.fn(), saveNote: vi.fn(), importFiles: vi.fn(), renameNote: vi.fn() },
  print: vi.fn(async () => "browser"),
}));
vi.mock("@/lib/workspace/print", async (original) => ({ ...(await original<object>()), printDocument: data.print }));
vi.mock("@/lib/workspace/data", async (original) => ({
  ...(await original<object>()),
  useNoteList: () => ({ data: data.listed }),
  useFileList: () => ({ data: [] }),
  useFileData: (_root: string, relPath: string) => ({ data: data.files.get(relPath) }),
  useNote: (_root: string, relPath: string) => {
    const n = data.notes.get(relPath);
    if (!relPath) return { isPending: true };
    return n
      ? {
          isPending: false,
          isError: false,
          data: {
            relPath,
            name: n.title,
            markdownBody: n.body,
            blocks: null,
            meta: { id: "i", title: n.title, created: "", updated: n.updated ?? "", ...(n.secret ? { extra: { secret: "x" } } : {}) },
          },
        }
      : { isPending: false, isError: true, error: new Error("note not found: " + relPath) };
  },
  isSealedMeta: (meta: { extra?: { secret?: string } }) => !!meta.extra?.secret,
  ...data.ops,
}));

// The note editor (loaded lazily, tested on its own) stands in here as the note's title and body.
vi.mock("@/components/editor/NoteEditorPane", async () => {
  const { useNote } = await import("@/lib/workspace/data");
  function NoteEditorPane({ docRef }: { docRef: { relPath: string } }) {
    const note = useNote("", docRef.relPath) as { data?: { name: string; markdownBody: string; meta: { extra?: { secret?: string } } } };
    if (!note.data) return null;
    if (note.data.meta.extra?.secret) return <p className="orv-doc__lock">{"\u{1F512} Secret note"}</p>;
    return (
      <article>
        <h1 className="orv-doc__title">{note.data.name}</h1>
        <div className="orv-doc__body">{note.data.markdownBody}</div>
      </article>
    );
  }
  return { default: NoteEditorPane, NoteEditorPane };
});

import {
  getTabsState,
  openDocument,
  resetTabsForTest,
  setNoteMode,
  setSplitRatio,
  showInPane,
  splitFocusedPane,
  TAB_COLORS_KEY,
} from "@/lib/workspace/tabs/store";
import { setTerminalSessions } from "@/lib/terminal/testing";
import { clearDraftsForTest, hasDraft, leavesOf, noteViewKey, openNewNote } from "@/lib/workspace/tabs";
import { setRightPanel, useRightPanel } from "@/lib/workspace/store";
import { useWorkspaceShortcuts } from "@/lib/workspace/shortcuts";
import { registerDocumentToolTab } from "@/lib/workspace/frame";
import { RightPanelSlot } from "@/components/workspace/RightPanel";
import type { PrintableDocument } from "@/lib/workspace/print";
import { readRecents, useRevealRequest } from "@/lib/workspace/sidebar";
import { readBookmarks } from "@/lib/workspace/marks";
import { workspaceKeys } from "@/lib/workspace/data";

import { contributeEditor } from "@/components/editor";

import { PaneArea } from "./PaneArea";

// the note view, registered as the application registers it
contributeEditor();

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const ROOT = "/home/u/ws";
let root: Root | null = null;

async function mount() {
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await render(<PaneArea root={ROOT} folders={[{ root: ROOT, name: "ws" }]} isDesktop={false} />);
}
const client = new QueryClient();
async function render(node: ReactNode) {
  await act(async () => root!.render(<QueryClientProvider client={client}>{node}</QueryClientProvider>));
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T & HTMLElement>(sel);
const $$ = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)];
const tabNames = () => $$(".orv-tab .orv-tab__name").map((e) => e.textContent);
const tabByName = (name: string) => $$(".orv-tab").find((e) => e.querySelector(".orv-tab__name")?.textContent === name)!;
const click = (el: Element, init: MouseEventInit = {}) => act(async () => void el.dispatchEvent(new MouseEvent("click", { bubbles: true, ...init })));
const menuItem = (text: string) => $$(".orv-tabmenu button").find((b) => b.textContent === text) as HTMLButtonElement;
async function contextMenu(name: string) {
  await act(async () => void tabByName(name).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 5000, clientY: 5000 })));
}

function store(tabs: unknown[], active: unknown = null) {
  localStorage.setItem(`orvane:opendocs:${ROOT}`, JSON.stringify({ tabs, active }));
}

beforeEach(() => {
  localStorage.clear();
  resetTabsForTest();
  clearDraftsForTest();
  for (const op of Object.values(data.ops)) op.mockReset();
  data.print.mockClear();
  data.listed = [{ relPath: "Docs/plan.md", name: "Plan (listed)", modifiedMs: 1, downloaded: true }];
  data.notes.clear();
  data.files.clear();
  data.notes.set("Docs/plan.md", { title: "The plan", body: "line one\n\n**two**" });
  data.notes.set("s.md", { title: "Secret", body: "hidden text", secret: true });
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

describe("tab bar", () => {
  it("shows the stored tabs with their names and the active one's document", async () => {
    // no stored panes: the last tab that is not a terminal shows
    store(
      [
        { relPath: "img/a.png" },
        { relPath: "web://https%3A%2F%2Fexample.org%2F%3Fq%3D1" },
        { relPath: "x.md", name: "Stored" },
        "Docs/plan.md",
        "terminal://local/gone",
      ],
      "img/a.png",
    );
    await mount();
    expect(tabNames()).toEqual(["a.png", "https://example.org/?q=1", "Stored", "Plan (listed)"]);
    const active = $(".orv-tab--active")!;
    expect([active.title, active.getAttribute("aria-selected")]).toEqual(["Docs/plan.md", "true"]);
    expect($(".orv-doc__title")?.textContent).toBe("The plan");
    // read-only text, not rendered Markdown
    expect($(".orv-doc__body")?.textContent).toBe("line one\n\n**two**");
    expect($(".orv-split__head")).toBeNull();

    await click(tabByName("a.png"));
    expect($(".orv-doc--file .orv-doc__filename")?.textContent).toBe("a.png");
    expect($(".orv-doc--file .orv-ficon")).not.toBeNull();
  });

  it("a middle click or the close button closes a tab", async () => {
    store(["a.md", "b.md", "c.md"], "a.md");
    await mount();
    await act(async () => void tabByName("b").dispatchEvent(new MouseEvent("auxclick", { bubbles: true, button: 1 })));
    expect(tabNames()).toEqual(["a", "c"]);
    await click(tabByName("a").querySelector(".orv-tab__close")!);
    expect(tabNames()).toEqual(["c"]);
    expect($(".orv-tab--active .orv-tab__name")?.textContent).toBe("c");
  });

  it("pins from the context menu: the tab moves first with an unpin button, and close others keeps it", async () => {
    store(["a.md", "b.md", "c.md", "d.md"], "a.md");
    await mount();
    await contextMenu("c");
    const menu = $(".orv-tabmenu")!;
    // placed at the pointer but kept 8 px inside the window for its size
    expect([menu.style.left, menu.style.top]).toEqual([`${window.innerWidth - 210 - 8}px`, `${window.innerHeight - 380 - 8}px`]);
    await click(menuItem("Pin"));
    expect($(".orv-tabmenu")).toBeNull();
    expect(tabNames()).toEqual(["c", "a", "b", "d"]);
    expect(tabByName("c").className).toContain("orv-tab--pinned");
    expect(tabByName("a").className).toContain("orv-tab--after-pins");
    expect(tabByName("c").querySelector(".orv-tab__unpin")?.getAttribute("aria-label")).toBe("Unpin c");

    await contextMenu("b");
    await click(menuItem("Close others"));
    expect(tabNames()).toEqual(["c", "b"]);
    await contextMenu("b");
    expect(menuItem("Close tabs to the right").disabled).toBe(true);
    await click(menuItem("Close all"));
    expect(tabNames()).toEqual(["c"]);
  });

  it("reveals a document's tab in the sidebar from the context menu", async () => {
    store(["Docs/plan.md", "b.md"], "b.md");
    await mount();
    let seen: ReturnType<typeof useRevealRequest> = null;
    function Probe() {
      seen = useRevealRequest();
      return null;
    }
    const probe = createRoot(document.body.appendChild(document.createElement("div")));
    await act(async () => probe.render(<Probe />));
    await contextMenu("Plan (listed)");
    await click(menuItem("Reveal in sidebar"));
    expect(seen).toMatchObject({ root: ROOT, relPath: "Docs/plan.md" });
    expect($(".orv-tabmenu")).toBeNull();
    act(() => probe.unmount());
  });

  it("colours a tab from the picker; choosing the colour again clears it", async () => {
    store(["a.md"], "a.md");
    await mount();
    await contextMenu("a");
    await click($(".orv-tabcolor__swatch--teal")!);
    expect(tabByName("a").dataset.tabColor).toBe("teal");
    expect(Object.values(JSON.parse(localStorage.getItem(TAB_COLORS_KEY)!))).toEqual(["teal"]);
    expect($(".orv-tabcolor__swatch--teal")!.className).toContain("orv-tabcolor__swatch--on");
    await click($(".orv-tabcolor__swatch--teal")!);
    expect(tabByName("a").dataset.tabColor).toBeUndefined();
    await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect($(".orv-tabmenu")).toBeNull();
  });

  it("dragging a tab onto another moves it to that index", async () => {
    store(["a.md", "b.md", "c.md"], "a.md");
    await mount();
    const dt = new Map<string, string>();
    const transfer = {
      setData: (k: string, v: string) => dt.set(k, v),
      getData: (k: string) => dt.get(k) ?? "",
      get types() {
        return [...dt.keys()];
      },
      effectAllowed: "",
    };
    const fire = (el: Element, type: string) => {
      const e = new Event(type, { bubbles: true, cancelable: true });
      Object.assign(e, { dataTransfer: transfer, clientX: -1 });
      el.dispatchEvent(e);
    };
    await act(async () => fire(tabByName("c"), "dragstart"));
    expect(tabByName("c").className).toContain("orv-tab--dragging");
    await act(async () => fire(tabByName("a"), "dragover"));
    expect(tabByName("a").className).toContain("orv-tab--drop-before");
    await act(async () => fire(tabByName("a"), "drop"));
    expect(tabNames()).toEqual(["c", "a", "b"]);
  });
});

describe("pane area", () => {
  it("splits: headers appear, an empty pane offers the open tabs, picking shows one there", async () => {
    store(["s.md", "Docs/plan.md"], "Docs/plan.md");
    await mount();
    await act(async () => splitFocusedPane("row"));
    const cells = $$(".orv-split__cell");
    expect(cells.map((c) => [c.style.left, c.style.width])).toEqual([
      ["0%", "50%"],
      ["50%", "50%"],
    ]);
    expect(cells.map((c) => c.dataset.focused)).toEqual([undefined, "true"]);
    expect($$(".orv-split__title").map((e) => e.textContent)).toEqual(["Plan (listed)", "Empty pane"]);
    expect($(".orv-split__empty p")?.textContent).toBe("Choose a document for this pane");
    expect($$(".orv-split__pickcard").map((e) => e.textContent)).toEqual(["≡s", "≡Plan (listed)"]);

    await click($$(".orv-split__pickcard")[0]);
    expect($$(".orv-split__cell")[1].querySelector(".orv-doc__lock")?.textContent).toBe("\u{1F512} Secret note");
    expect(document.body.textContent).not.toContain("hidden text");
    expect($(".orv-tab--active .orv-tab__name")?.textContent).toBe("s");

    // focusing a pane by pressing in it activates its tab
    await act(async () => void $$(".orv-split__cell")[0].dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect($(".orv-tab--active .orv-tab__name")?.textContent).toBe("Plan (listed)");
  });

  it("maximize hides the other panes and the dividers; closing panes down to one drops the headers", async () => {
    store(["b.md", "a.md"], "a.md");
    data.notes.set("a.md", { title: "A", body: "" });
    await mount();
    await act(async () => splitFocusedPane("column"));
    expect($$(".orv-split__divider").map((d) => [d.dataset.orient, d.style.top])).toEqual([["column", "50%"]]);
    const second = $$(".orv-split__cell")[1];
    await click(second.querySelector('[aria-label="Maximize pane"]')!);
    expect($$(".orv-split__cell").map((c) => c.style.display)).toEqual(["none", ""]);
    expect($$(".orv-split__divider")).toEqual([]);
    expect(second.querySelector(".orv-split__btn")?.getAttribute("title")).toBe("Restore");
    await click(second.querySelector('[aria-label="Close this pane"]')!);
    expect($$(".orv-split__cell")).toHaveLength(1);
    expect($(".orv-split__head")).toBeNull();
    expect($(".orv-doc__title")?.textContent).toBe("A");
  });

  it("dragging a divider sets the ratio, stopping at 12 % and 88 %", async () => {
    store(["a.md"], "a.md");
    await mount();
    await act(async () => splitFocusedPane("row"));
    const split = $(".orv-split")!;
    split.getBoundingClientRect = () => ({ left: 100, top: 0, width: 1000, height: 500, right: 1100, bottom: 500, x: 100, y: 0, toJSON() {} });
    const divider = $(".orv-split__divider")!;
    await act(async () => void divider.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, clientX: 600 })));
    expect(document.body.style.cursor).toBe("col-resize");
    const ratio = () => (getTabsState().panes.tree as { ratio: number }).ratio;
    for (const [x, r] of [
      [400, 0.3],
      [1090, 0.88],
      [50, 0.12],
    ] as const) {
      await act(async () => void window.dispatchEvent(new MouseEvent("pointermove", { clientX: x })));
      expect(ratio()).toBeCloseTo(r);
    }
    await act(async () => void window.dispatchEvent(new MouseEvent("pointerup", {})));
    expect(document.body.style.cursor).toBe("");
    await act(async () => setSplitRatio(getTabsState().panes.tree.id, 0.25));
    expect($(".orv-split__divider")!.style.left).toBe("25%");
  });

  it("a workspace with nothing open shows the hint; every workspace keeps its own tabs", async () => {
    await mount();
    expect($(".orv-main__placeholder p")?.textContent).toBe("Select a note or file from the sidebar.");
    expect($(".orv-main__placeholder button")?.textContent).toBe("Create your first note");
    expect($(".orv-tab__new")?.getAttribute("aria-label")).toBe("New note");
    localStorage.setItem(`orvane:opendocs:/other`, JSON.stringify({ tabs: ["o.md"], active: "o.md" }));
    await render(<PaneArea root="/other" folders={[]} isDesktop={false} />);
    expect(tabNames()).toEqual(["o"]);
    await render(<PaneArea root={ROOT} folders={[]} isDesktop={false} />);
    expect(tabNames()).toEqual([]);
  });
});

describe("new notes", () => {
  const split = () => act(async () => splitFocusedPane("row"));
  it.each([
    ["the tab bar's +", ".orv-tab__new", null],
    ["the placeholder's button", ".orv-main__placeholder .orv-split__create", null],
    ["an empty pane's button", '.orv-split__cell[data-active="true"] .orv-split__create', split],
  ] as const)("%s opens a new note in a tab and the focused pane, named clear of the listed notes", async (_case, button, before) => {
    data.listed.push({ relPath: "Untitled.md", name: "Untitled", modifiedMs: 1, downloaded: true });
    await mount();
    await before?.();
    expect($(".orv-split__empty p, .orv-main__placeholder p")?.textContent).toMatch(/^(No open documents|Select a note or file from the sidebar\.)$/);
    await click($(button)!);
    expect(tabNames()).toEqual(["Untitled-1"]);
    expect($(".orv-tab--active .orv-tab__name")?.textContent).toBe("Untitled-1");
    const ref = { root: ROOT, relPath: "Untitled-1.md" };
    // a draft: nothing is written until the editor saves a body
    expect(hasDraft(ref)).toBe(true);
    expect(getTabsState().panes.focusedId).toBe(leavesOf(getTabsState().panes.tree).find((l) => l.payload?.relPath === ref.relPath)?.id);
    expect(data.ops.createNote).not.toHaveBeenCalled();
  });
});

describe("panes that are not focused", () => {
  const editors = () => $$(".orv-doc__body").length;
  const readOnly = () => $$(".orv-doc--readonly");

  it("show their note rendered read-only while the focused pane edits it; focus moves the editor", async () => {
    store(["Docs/plan.md"], "Docs/plan.md");
    await mount();
    await act(async () => splitFocusedPane("row"));
    await act(async () => showInPane(getTabsState().panes.focusedId, { root: ROOT, relPath: "Docs/plan.md" }));
    const cells = $$(".orv-split__cell");
    expect(editors()).toBe(1);
    expect(cells[1].querySelector(".orv-doc__body")).not.toBeNull();
    const shown = cells[0].querySelector(".orv-doc--readonly")!;
    expect(shown.querySelector(".orv-fv__md-title")?.textContent).toBe("plan");
    expect(shown.querySelector(".orv-doc__md strong")?.textContent).toBe("two");
    expect(shown.getAttribute("aria-readonly")).toBe("true");

    await act(async () => void cells[0].dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(editors()).toBe(1);
    expect(cells[0].querySelector(".orv-doc__body")).not.toBeNull();
    expect(cells[1].querySelector(".orv-doc--readonly .orv-doc__md strong")?.textContent).toBe("two");
  });

  it.each([
    ["a secret note", "s.md", ["\u{1F512} Secret note", "Focus this pane to unlock it."], "hidden text"],
    ["a draft", "Draft.md", ["This note is a draft that has not been saved yet.", "Focus this pane to edit it."], ""],
    ["a note whose body starts with its title", "T.md", ["Body under the title"], "# T"],
  ] as const)("show %s as such", async (_case, relPath, texts, absent) => {
    data.notes.set("T.md", { title: "T", body: "# T\n\nBody under the title" });
    await mount();
    if (relPath === "Draft.md") {
      await act(async () => void openNewNote(ROOT, [], { name: "Draft" }));
    } else {
      await act(async () => openDocument({ root: ROOT, relPath }));
    }
    await act(async () => splitFocusedPane("row"));
    const pane = $$(".orv-split__cell")[0].querySelector(".orv-doc--readonly")!;
    const lines = [...pane.querySelectorAll(".orv-doc__lock, .orv-doc__hint, .orv-doc__md p")].map((e) => e.textContent);
    expect(lines).toEqual(texts);
    if (absent) expect(pane.textContent).not.toContain(absent);
  });

  it("a note shown in the editor joins the recents after 10 s in view, and at each save; a read-only one does not", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    try {
      data.notes.set("b.md", { title: "B", body: "bee" });
      // the first pane shows the last tab
      store(["b.md", "Docs/plan.md"], "Docs/plan.md");
      await mount();
      await act(async () => splitFocusedPane("row"));
      await act(async () => showInPane(getTabsState().panes.focusedId, { root: ROOT, relPath: "b.md" }));
      const recents = () => readRecents(ROOT).map((r) => r.relPath);
      await act(async () => void vi.advanceTimersByTime(9_999));
      expect(recents()).toEqual([]);
      await act(async () => void vi.advanceTimersByTime(1));
      expect(recents()).toEqual(["b.md"]);
      // a save of the note in the read-only pane
      const save = (relPath: string) => act(async () => void client.setQueryData(workspaceKeys.note(ROOT, relPath), { saved: true }));
      await save("Docs/plan.md");
      expect(recents()).toEqual(["b.md"]);
      await act(async () => void $$(".orv-split__cell")[0].dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
      await save("Docs/plan.md");
      expect(recents()).toEqual(["Docs/plan.md", "b.md"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("the focused pane's preview is the read-only note too, without the hint to focus", async () => {
    store(["Docs/plan.md"], "Docs/plan.md");
    await mount();
    await act(async () => setNoteMode("preview"));
    expect(editors()).toBe(0);
    expect(readOnly()[0].querySelector(".orv-doc__md strong")?.textContent).toBe("two");
    expect(readOnly()[0].querySelector(".orv-doc__hint")).toBeNull();
    await act(async () => setNoteMode("edit"));
    expect(editors()).toBe(1);
  });
});

describe("files dropped from the system", () => {
  const dropped = (name: string, text = "") => ({ name, text: async () => text, arrayBuffer: async () => new ArrayBuffer(0) });
  async function drop(files: ReturnType<typeof dropped>[]) {
    const e = new Event("drop", { bubbles: true, cancelable: true });
    Object.assign(e, { dataTransfer: { types: ["Files"], files } });
    await act(async () => void $("main.orv-main")!.dispatchEvent(e));
    expect(e.defaultPrevented).toBe(true);
  }

  beforeEach(() => {
    data.ops.createNote.mockImplementation(async (_q, _r, { name, parentRelPath }) => ({
      relPath: `${parentRelPath ? `${parentRelPath.replace(/\.md$/, "")}/` : ""}${name}.md`,
      name,
    }));
    data.ops.importFiles.mockImplementation(async (_q, _r, { files, destDir }) =>
      files.map((f: { name: string }) => (destDir ? `${destDir}/${f.name}` : f.name)),
    );
  });

  it.each([
    ["beside the note in the editor, opening nothing", "edit", "Docs/_files", ["Plan (listed)"]],
    ["in the root when the note is in preview, opening the first", "preview", "", ["Plan (listed)", "Idea"]],
  ] as const)("land %s", async (_case, mode, folder, tabsAfter) => {
    store(["Docs/plan.md"], "Docs/plan.md");
    await mount();
    await act(async () => setNoteMode(mode));
    await drop([dropped("Idea.md", "idea body"), dropped("pic.png")]);
    await vi.waitFor(() => expect(data.ops.importFiles).toHaveBeenCalled());
    expect(data.ops.createNote.mock.calls[0][2]).toEqual(folder ? { name: "Idea", parentRelPath: `${folder}.md` } : { name: "Idea" });
    expect(data.ops.saveNote.mock.calls[0][2].markdownBody).toBe("idea body");
    expect(data.ops.importFiles.mock.calls[0][2].destDir).toBe(folder || undefined);
    await vi.waitFor(() => expect(tabNames()).toEqual(tabsAfter));
  });
});

describe("document tools", () => {
  function Frame({ printable = null }: { printable?: PrintableDocument | null }) {
    useWorkspaceShortcuts({ isDesktop: false });
    return (
      <>
        <PaneArea root={ROOT} folders={[]} isDesktop={false} />
        <RightPanelSlot panel={useRightPanel()} width={360} printable={printable} />
      </>
    );
  }
  beforeEach(() => setRightPanel(null));
  // the tabs as the comments and the AI services register them, without their panels
  const offTabs = [
    registerDocumentToolTab({ id: "comments", labelKey: "comments.title", order: 10, emptyKey: "comments.empty", forDocument: true }),
    registerDocumentToolTab({ id: "chat", labelKey: "workspace.chat.aria", order: 20, emptyKey: "chat.empty.title" }),
  ];
  afterAll(() => offTabs.forEach((off) => off()));
  const panel = () => $("aside.orv-rightpanel")!;
  const fab = () => $(".orv-main__fab");
  const pm = (text: string) => $$(".orv-pm button, .orv-pm label").find((b) => b.textContent === text)!;

  async function mountFrame(printable: PrintableDocument | null = null) {
    const el = document.createElement("div");
    document.body.append(el);
    root = createRoot(el);
    await render(<Frame printable={printable} />);
  }

  it("the round button opens and closes the panel with the page menu of the focused note", async () => {
    data.notes.set("Docs/plan.md", { title: "The plan", body: "line one\n\n**two**", updated: "2026-03-05T14:07:00.000Z" });
    store(["Docs/plan.md"], "Docs/plan.md");
    await mountFrame();
    expect(panel().className).toContain("orv-rightpanel--hidden");
    expect(fab()?.getAttribute("aria-label")).toBe("Open document tools");
    await click(fab()!);
    expect(panel().className).toBe("orv-rightpanel orv-rightpanel--document");
    expect(fab()?.className).toContain("orv-main__fab--open");
    expect($$(".orv-pm__mode button").map((b) => [b.textContent, b.getAttribute("aria-pressed")])).toEqual([
      ["Edit", "true"],
      ["Preview", "false"],
    ]);
    expect($(".orv-pm__heading")?.textContent).toBe("Style");
    expect($(".orv-pm__words")?.textContent).toBe("Word count: 3 words");
    expect($(".orv-pm__edited")?.textContent).toMatch(/^Last edited Mar 5, 2026/);
    // comments and chat show their empty states; the close button and the round button close
    expect($(".orv-doctools__panel")?.textContent).toBe("No comments yet. Leave one below.");
    await click($(".orv-doctools__tab--chat")!);
    expect($(".orv-doctools__panel")?.textContent).toBe("Ask about this workspace");
    await click($(".orv-doctools__close")!);
    expect(panel().className).toContain("orv-rightpanel--hidden");
    await click(fab()!);
    await click(fab()!);
    expect(panel().className).toContain("orv-rightpanel--hidden");
  });

  it("the style section writes the note's view options, which the main area shows; the mode switch previews", async () => {
    store(["Docs/plan.md"], "Docs/plan.md");
    await mountFrame();
    await click(fab()!);
    const main = () => $("main.orv-main")!.className.split(" ");
    expect(main()).toEqual(["orv-main", "orv-main--font-default"]);
    await click(pm("Serif"));
    await act(async () => void pm("Small text").querySelector("input")!.click());
    await act(async () => void pm("Full width").querySelector("input")!.click());
    expect(main()).toEqual(["orv-main", "orv-main--font-serif", "orv-main--small-text", "orv-main--full-width"]);
    expect(JSON.parse(localStorage.getItem(noteViewKey(ROOT, "Docs/plan.md"))!)).toEqual({ font: "serif", smallText: true, fullWidth: true });
    expect(pm("Serif").getAttribute("aria-pressed")).toBe("true");
    await click(pm("Preview"));
    expect($(".orv-split__cell .orv-doc--readonly")).not.toBeNull();
    expect(getTabsState().noteMode).toBe("preview");
  });

  it.each([
    ["a note", "Docs/plan.md", { kind: "note", body: "line one", mode: "edit" }, ["Edit", "Preview", "Add bookmark", "Print", "Default", "Serif", "Mono"]],
    ["an image", "pic.png", { kind: "image", name: "pic.png", loaded: true }, ["Add bookmark", "Print"]],
    ["a PDF", "doc.pdf", { kind: "pdf", name: "doc.pdf", loaded: true }, ["Add bookmark"]],
  ] as const)(
    "the page menu of %s holds what applies to it, and its print goes through the print flow",
    async (_case, relPath, printable, buttons) => {
      store([relPath], relPath);
      await mountFrame(printable as PrintableDocument);
      await click(fab()!);
      expect($$(".orv-pm button").map((b) => b.textContent)).toEqual(buttons);
      // the bookmark toggle bookmarks the focused document in the open workspace
      await click(pm("Add bookmark"));
      expect(readBookmarks().map((b) => [b.workspaceRoot, b.root, b.relPath])).toEqual([[ROOT, ROOT, relPath]]);
      expect(pm("Remove bookmark")).toBeDefined();
      if (!(buttons as readonly string[]).includes("Print")) return;
      await click(pm("Print"));
      expect(data.print).toHaveBeenCalledWith(printable);
    },
  );

  it.each([
    ["a web page", "web://" + encodeURIComponent("https://example.com/a?b=1"), "https://example.com/a?b=1"],
    ["a link file", "Links/site.lnk", "https://site.example/x"],
  ])("the page menu of %s opens its address in an app window or the browser", async (_case, relPath, url) => {
    data.files.set("Links/site.lnk", { base64: btoa('{"url":"site.example/x","title":"Site"}'), mime: "application/json" });
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    store([relPath], relPath);
    await mountFrame();
    await click(fab()!);
    expect($$(".orv-pm button").map((b) => b.textContent)).toEqual(["Open in app window", "Open in browser", "Add bookmark"]);
    await click(pm("Open in app window"));
    await click(pm("Open in browser"));
    expect(open.mock.calls).toEqual([
      [url, "_blank", "noopener,noreferrer"],
      [url, "_blank", "noopener,noreferrer"],
    ]);
    open.mockRestore();
  });

  it("an unreadable link file has no address to open", async () => {
    data.files.set("Links/bad.lnk", { base64: btoa("not a link"), mime: "application/json" });
    store(["Links/bad.lnk"], "Links/bad.lnk");
    await mountFrame();
    await click(fab()!);
    expect($$(".orv-pm button").map((b) => b.textContent)).not.toContain("Open in app window");
  });

  it("Escape closes the panel; without a document the comments say so; a focused terminal has no round button", async () => {
    setTerminalSessions({ isKnown: () => true });
    await mountFrame();
    await click(fab()!);
    expect($(".orv-pm")).toBeNull();
    expect($(".orv-doctools__panel")?.textContent).toBe("No open documents");
    await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(panel().className).toContain("orv-rightpanel--hidden");
    await act(async () => openDocument({ root: ROOT, relPath: "terminal://local/t1" }));
    expect(fab()).toBeNull();
    setTerminalSessions(null);
  });
});
