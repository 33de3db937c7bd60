import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const data = vi.hoisted(() => ({
  notes: new Map<string, { body: string; title: string; secret?: boolean }>(),
}));
vi.mock("@/lib/workspace/data", () => ({
  useNoteList: () => ({ data: [{ relPath: "Docs/plan.md", name: "Plan (listed)", modifiedMs: 1, downloaded: true }] }),
  useFileList: () => ({ data: [] }),
  useFileData: () => ({ data: undefined }),
  useNote: (_root: string, relPath: string) => {
    const n = data.notes.get(relPath);
    if (!relPath) return { isPending: true };
    return n
      ? { isPending: false, isError: false, data: { relPath, name: n.title, markdownBody: n.body, blocks: null, meta: { id: "i", title: n.title, created: "", updated: "", ...(n.secret ? { extra: { secret: "x" } } : {}) } } }
      : { isPending: false, isError: true, error: new Error("note not found: " + relPath) };
  },
  isSecretMeta: (meta: { extra?: { secret?: string } }) => !!meta.extra?.secret,
  createNote: vi.fn(),
  saveNote: vi.fn(),
  importFiles: vi.fn(),
  renameNote: vi.fn(),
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

import { getTabsState, resetTabsForTest, setSplitRatio, splitFocusedPane, TAB_COLORS_KEY } from "@/lib/workspace/tabs/store";
import { clearDraftsForTest } from "@/lib/workspace/tabs";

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
  data.notes.clear();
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
    store([{ relPath: "img/a.png" }, { relPath: "web://https%3A%2F%2Fexample.org%2F%3Fq%3D1" }, { relPath: "x.md", name: "Stored" }, "Docs/plan.md", "terminal://local/gone"], "img/a.png");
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
    const transfer = { setData: (k: string, v: string) => dt.set(k, v), getData: (k: string) => dt.get(k) ?? "", get types() { return [...dt.keys()]; }, effectAllowed: "" };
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
    for (const [x, r] of [[400, 0.3], [1090, 0.88], [50, 0.12]] as const) {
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
    expect($(".orv-main__placeholder")?.textContent).toBe("Select a note or file from the sidebar.");
    expect($(".orv-tab__new")).toBeNull();
    localStorage.setItem(`orvane:opendocs:/other`, JSON.stringify({ tabs: ["o.md"], active: "o.md" }));
    await render(<PaneArea root="/other" folders={[]} isDesktop={false} />);
    expect(tabNames()).toEqual(["o"]);
    await render(<PaneArea root={ROOT} folders={[]} isDesktop={false} />);
    expect(tabNames()).toEqual([]);
  });
});
