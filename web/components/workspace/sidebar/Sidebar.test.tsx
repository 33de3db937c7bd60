// The sidebar's tree through the UI over an in-memory workspace: rows, creating, renaming,
// deleting, moving by drag and drop, and the windowing of large trees; and the recents and links
// sections around it.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { fake } from "@/lib/workspace/data/testing";
import { attachWorkspace, getTabsState, openDocument, resetTabsForTest } from "@/lib/workspace/tabs/store";

import { addLink, FOLDER_COLORS_KEY, recordRecent, requestDocumentMenu, requestReveal } from "@/lib/workspace/sidebar";

import { contributeMindmap } from "@/components/mindmap";
import { unpackXmind } from "@/lib/mindmap";

import { Sidebar } from "./Sidebar";

vi.mock("@/lib/workspace/api", async () => (await import("@/lib/workspace/data/testing")).fakeApiModule());

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const WS = "/ws";
let host: HTMLDivElement;
let root: Root;
let qc: QueryClient;

beforeEach(() => {
  fake.reset();
  localStorage.clear();
  resetTabsForTest();
  attachWorkspace(WS);
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.restoreAllMocks();
});

const settle = async () => {
  for (let i = 0; i < 5; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
};

async function render(folders = [{ root: WS, name: "ws" }]) {
  await act(async () =>
    root.render(
      <QueryClientProvider client={qc}>
        <Sidebar mainRoot={WS} workspaceName="ws" folders={folders} isDesktop={false} canAddFolder={false} active={getTabsState().docs.active} />
      </QueryClientProvider>,
    ),
  );
  await settle();
}

const row = (path: string, scope: ParentNode = host) =>
  [...scope.querySelectorAll<HTMLElement>(".orv-page")].find((e) => e.dataset.path === path) ?? null;
const rowNames = () => [...host.querySelectorAll(".orv-page .orv-page__name")].map((e) => e.textContent);
const click = async (el: Element, init: MouseEventInit = {}) => {
  await act(async () => void el.dispatchEvent(new MouseEvent("click", { bubbles: true, ...init })));
  await settle();
};
const menuItem = (label: string) => [...document.querySelectorAll<HTMLElement>(".orv-menu__item")].find((b) => b.textContent === label)!;
async function openMenu(path: string) {
  await click(row(path)!.querySelector(".orv-page__more")!);
}
const calls = (op: string) => fake.calls.filter((c) => c.op === op).map((c) => c.args);

function dataTransfer() {
  const data = new Map<string, string>();
  return {
    data,
    files: [] as File[],
    get types() {
      return [...data.keys()];
    },
    effectAllowed: "",
    setData: (t: string, v: string) => void data.set(t, v),
    getData: (t: string) => data.get(t) ?? "",
  };
}
async function dragStart(from: HTMLElement) {
  const dt = dataTransfer();
  const e = new Event("dragstart", { bubbles: true, cancelable: true });
  Object.defineProperty(e, "dataTransfer", { value: dt });
  await act(async () => void from.dispatchEvent(e));
  return dt;
}
const selected = () => [...host.querySelectorAll<HTMLElement>(".orv-page--selected")].map((e) => e.dataset.path);
async function drag(from: HTMLElement | null, to: HTMLElement, files: File[] = []) {
  const dt = dataTransfer();
  dt.files = files;
  if (files.length) dt.data.set("Files", "");
  const fire = (el: HTMLElement, type: string) => {
    const e = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(e, "dataTransfer", { value: dt });
    el.dispatchEvent(e);
  };
  await act(async () => {
    if (from) fire(from, "dragstart");
    fire(to, "dragover");
    fire(to, "drop");
  });
  await settle();
}

describe("the tree", () => {
  it("shows folders, notes and files with stable selectors, a folder note as one row", async () => {
    fake.addNote(WS, "Projects/Projects.md");
    fake.addNote(WS, "Plan.md");
    fake.addNote(WS, "Plan/Step.md");
    fake.addFile(WS, "report.pdf");
    fake.root(WS).folders.add("Projects");
    fake.root(WS).folders.add("Plan");
    fake.root(WS).folders.add(".git");
    await render();
    expect(rowNames()).toEqual([".git", "Plan", "Projects", "report.pdf"]);
    expect(row("Projects/Projects.md")!.dataset.folderKey).toBe("Projects");
    expect(row("Plan.md")!.dataset.relpath).toBe("Plan.md");
    expect(row(".git")!.className).toContain("orv-page--dim");
    await click(row("Plan.md")!.querySelector(".orv-page__caret")!);
    expect(rowNames()).toEqual([".git", "Plan", "Step", "Projects", "report.pdf"]);
    expect(row("Plan/Step.md")!.style.paddingLeft).toBe("20px");
    await click(row("Projects/Projects.md")!);
    expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "Projects/Projects.md" });
  });

  it("renders only the rows in view for a large tree", async () => {
    for (let i = 0; i < 3000; i++) fake.addNote(WS, `note ${i}.md`);
    await render();
    const rendered = host.querySelectorAll(".orv-page").length;
    expect(rendered).toBeGreaterThan(10);
    expect(rendered).toBeLessThan(100);
    expect(host.querySelector<HTMLElement>(".orv-pages__rows")!.style.height).toBe(`${3000 * 26}px`);
  });

  it("a large tree shows its first rows as soon as the listing is there, and the same rows once laid out", async () => {
    for (let i = 0; i < 9000; i++) fake.addNote(WS, `note ${(i * 7) % 9000}.md`);
    fake.addNote(WS, "Box/inner.md");
    fake.root(WS).folders.add("Box");
    await render();
    expect(rowNames().slice(0, 4)).toEqual(["Box", "note 0", "note 1", "note 2"]);
    await click(row("Box")!);
    const shown = rowNames();
    expect(shown.slice(0, 4)).toEqual(["Box", "inner", "note 0", "note 1"]);
    const height = () => host.querySelector<HTMLElement>(".orv-pages__rows")!.style.height;
    expect(height()).toBe(`${9002 * 26}px`);
    await act(() => new Promise((r) => setTimeout(r, 1000)));
    expect(rowNames()).toEqual(shown);
    expect(height()).toBe(`${9002 * 26}px`);
  });

  it("a large tree opens the active document's folders as it shows its first rows", async () => {
    for (let i = 0; i < 9000; i++) fake.addNote(WS, `note ${i}.md`);
    fake.addNote(WS, "A folder/Sub/target.md");
    fake.addNote(WS, "A folder/other.md");
    openDocument({ root: WS, relPath: "A folder/Sub/target.md" });
    await render();
    expect(rowNames().slice(0, 5)).toEqual(["A folder", "Sub", "target", "other", "note 0"]);
    expect(row("A folder/Sub/target.md")!.className).toContain("orv-page--active");
  });

  it("Ctrl+A in a large tree still being laid out selects every document, also those far below", async () => {
    for (let i = 0; i < 9000; i++) fake.addNote(WS, `note ${i}.md`);
    await render();
    const tree = host.querySelector<HTMLElement>(".orv-pages")!;
    await act(async () => void tree.dispatchEvent(new KeyboardEvent("keydown", { key: "a", ctrlKey: true, bubbles: true })));
    // scrolled to the end
    host.querySelector<HTMLElement>(".orv-pages__rows")!.getBoundingClientRect = () =>
      ({ top: -8990 * 26, bottom: 0, left: 0, right: 0, width: 0, height: 0 }) as DOMRect;
    await act(async () => void window.dispatchEvent(new Event("resize")));
    await settle();
    expect(rowNames().slice(-2)).toEqual(["note 8998", "note 8999"]);
    expect(selected().slice(-2)).toEqual(["note 8998.md", "note 8999.md"]);
  });

  it("shift-click selects visible documents only; Ctrl+A selects all; Escape clears", async () => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "B/inside.md");
    fake.addNote(WS, "c.md");
    await render();
    await click(row("a.md")!);
    await click(row("c.md")!, { shiftKey: true });
    expect(selected()).toEqual(["a.md", "c.md"]);
    const tree = host.querySelector<HTMLElement>(".orv-pages")!;
    await act(async () => void tree.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(selected()).toEqual([]);
    await act(async () => void tree.dispatchEvent(new KeyboardEvent("keydown", { key: "a", ctrlKey: true, bubbles: true })));
    expect(selected()).toEqual(["a.md", "c.md"]);
  });

  it.each([
    ["Ctrl", { ctrlKey: true }],
    ["Cmd", { metaKey: true }],
  ])("%s-click adds a document to the selection and takes it out again, opening none", async (_key, mod) => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "b.md");
    fake.addNote(WS, "c.md");
    await render();
    for (const path of ["a.md", "c.md", "b.md", "b.md"]) await click(row(path)!, mod);
    expect(selected()).toEqual(["a.md", "c.md"]);
    expect(getTabsState().docs.active).toBeNull();
  });
});

describe("requests from the frame", () => {
  it("a reveal opens the closed section, expands the ancestors and highlights the row", async () => {
    fake.addNote(WS, "F/G/deep.md");
    localStorage.setItem(`orvane:folder-section-open:${WS}`, "0");
    await render();
    expect(host.querySelector(".orv-pages")).toBeNull();
    await act(async () => requestReveal(WS, "F/G/deep.md"));
    await settle();
    expect(row("F/G/deep.md")!.className).toContain("orv-page--reveal");
    expect(localStorage.getItem(`orvane:folder-section-open:${WS}`)).toBe("1");
    await act(() => new Promise((r) => setTimeout(r, 1700)));
    expect(row("F/G/deep.md")!.className).not.toContain("orv-page--reveal");
  });

  it("a document menu request opens that document's menu once per request", async () => {
    fake.addNote(WS, "a.md");
    await render();
    await act(async () => requestDocumentMenu(WS, "a.md", 10, 10));
    await settle();
    expect(document.querySelector(".orv-menu__title")!.textContent).toBe("Page actions");
    await act(async () => void document.querySelector(".orv-menu-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    await render();
    expect(document.querySelector(".orv-menu")).toBeNull();
  });
});

describe("changes through the tree", () => {
  it("a new page from the folder menu opens in a tab", async () => {
    fake.addNote(WS, "Box/x.md");
    await render();
    await openMenu("Box");
    await click(menuItem("New page"));
    expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "Box/Untitled.md" });
  });

  it("a new mind map from a folder's menu is seeded, saved under a free name and opened", async () => {
    const undo = contributeMindmap();
    fake.addNote(WS, "Box/x.md");
    fake.addFile(WS, "Box/Mindmap.xmind", "");
    await render();
    await openMenu("Box");
    await click(menuItem("New mind map"));
    await vi.waitFor(() => expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "Box/Mindmap 2.xmind" }), { timeout: 5_000 });
    undo();
    const { doc } = await unpackXmind(fake.root(WS).files.get("Box/Mindmap 2.xmind")!);
    expect(doc.sheets[0].root.title).toBe("Central Topic");
  });

  it("a new folder gets a free name and starts renaming; Enter renames it", async () => {
    fake.root(WS).folders.add("New Folder");
    await render();
    await act(async () => void host.querySelector(".orv-section__head--folder")!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true })));
    await click(menuItem("New folder"));
    expect(calls("createFolder")).toEqual([["New Folder 2"]]);
    const input = host.querySelector<HTMLInputElement>(".orv-page__rename")!;
    expect(input.value).toBe("New Folder 2");
    input.value = "Ideas";
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    expect(calls("renameFolder")).toEqual([["New Folder 2", "Ideas"]]);
  });

  it("renaming a note with sub-pages moves both and the open tab follows", async () => {
    fake.addNote(WS, "Plan.md");
    fake.addNote(WS, "Plan/Step.md");
    fake.root(WS).folders.add("Plan");
    await render();
    openDocument({ root: WS, relPath: "Plan/Step.md" });
    await openMenu("Plan.md");
    await click(menuItem("Rename"));
    const input = host.querySelector<HTMLInputElement>(".orv-page__rename")!;
    input.value = "Roadmap";
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    expect(calls("renameNote")).toEqual([["Plan.md", "Roadmap.md"]]);
    expect(calls("renameFolder")).toEqual([["Plan", "Roadmap"]]);
    expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "Roadmap/Step.md" });
  });

  it("Escape cancels a rename; a refused name changes nothing", async () => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "b.md");
    await render();
    await openMenu("a.md");
    await click(menuItem("Rename"));
    let input = host.querySelector<HTMLInputElement>(".orv-page__rename")!;
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(host.querySelector(".orv-page__rename")).toBeNull();
    await openMenu("a.md");
    await click(menuItem("Rename"));
    input = host.querySelector<HTMLInputElement>(".orv-page__rename")!;
    input.value = "b";
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    expect(calls("renameNote")).toEqual([]);
  });

  it("deleting a note closes its tab at once; a folder asks first", async () => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "F/b.md");
    await render();
    openDocument({ root: WS, relPath: "a.md" });
    openDocument({ root: WS, relPath: "F/b.md" });
    await openMenu("a.md");
    await click(menuItem("Delete"));
    expect(calls("deleteNote")).toEqual([["a.md"]]);
    expect(row("a.md")).toBeNull();
    expect(getTabsState().docs.tabs.map((t) => t.relPath)).toEqual(["F/b.md"]);

    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    await openMenu("F");
    await click(menuItem("Delete"));
    expect(calls("deleteFolder")).toEqual([]);
    await openMenu("F");
    await click(menuItem("Delete"));
    expect(confirm).toHaveBeenLastCalledWith('Delete folder "F" and everything inside it?');
    expect(calls("deleteFolder")).toEqual([["F"]]);
    expect(getTabsState().docs.tabs).toEqual([]);
  });
});

describe("drag and drop", () => {
  it.each([
    ["a note", "n.md", "n", { root: WS, relPath: "n.md", name: "n", kind: "markdown", isFile: false }],
    ["a file", "Box/a.pdf", "Box/a.pdf", { root: WS, relPath: "Box/a.pdf", name: "a.pdf", kind: "pdf", isFile: true }],
  ])("%s dragged out of the tree carries itself for the editor", async (_case, path, moveKey, item) => {
    fake.addNote(WS, "n.md");
    fake.addFile(WS, "Box/a.pdf");
    await render();
    await click(row("Box")!);
    const dt = await dragStart(row(path)!);
    expect(dt.effectAllowed).toBe("move");
    expect(JSON.parse(dt.getData("application/x-orvane-file"))).toEqual(item);
    expect(dt.getData("application/x-orvane-move")).toBe(moveKey);
  });

  it("a folder dragged out of the tree is only a move", async () => {
    fake.addNote(WS, "Box/x.md");
    await render();
    const dt = await dragStart(row("Box")!);
    expect(dt.types).toEqual(["application/x-orvane-move"]);
  });

  it("a selected row drags the whole selection; a row outside it goes alone", async () => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "b.md");
    fake.addNote(WS, "c.md");
    fake.root(WS).folders.add("Box");
    await render();
    await click(row("a.md")!, { ctrlKey: true });
    await click(row("c.md")!, { ctrlKey: true });
    await drag(row("c.md")!, row("Box")!);
    expect(calls("renameNote")).toEqual([
      ["a.md", "Box/a.md"],
      ["c.md", "Box/c.md"],
    ]);
    // the drop opened Box
    expect(selected()).toEqual([]);
    await click(row("Box/a.md")!, { ctrlKey: true });
    await drag(row("b.md")!, row("Box")!);
    expect(calls("renameNote").slice(2)).toEqual([["b.md", "Box/b.md"]]);
  });

  it("a folder dropped on another folder of the same root moves with one folder rename, its tabs following", async () => {
    fake.addNote(WS, "Proj/readme.md");
    fake.addFile(WS, "Proj/src/a.ts");
    fake.root(WS).folders.add("Proj");
    fake.root(WS).folders.add("Archive");
    await render();
    openDocument({ root: WS, relPath: "Proj/readme.md" });
    await drag(row("Proj")!, row("Archive")!);
    expect(calls("renameFolder")).toEqual([["Proj", "Archive/Proj"]]);
    expect(calls("renameNote")).toEqual([]);
    expect(calls("renameFile")).toEqual([]);
    expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "Archive/Proj/readme.md" });
  });

  it("a folder dropped on its own child does nothing", async () => {
    fake.addNote(WS, "A/B/x.md");
    fake.root(WS).folders.add("A");
    fake.root(WS).folders.add("A/B");
    await render();
    await click(row("A")!);
    await drag(row("A")!, row("A/B")!);
    expect(fake.calls.filter((c) => c.op.startsWith("rename"))).toEqual([]);
  });

  it("a note dropped on a file goes to the file's folder", async () => {
    fake.addNote(WS, "n.md");
    fake.addFile(WS, "Box/a.pdf");
    await render();
    await click(row("Box")!);
    await drag(row("n.md")!, row("Box/a.pdf")!);
    expect(calls("renameNote")).toEqual([["n.md", "Box/n.md"]]);
  });

  it("files dragged in from the system are imported into the target folder under free names", async () => {
    fake.addFile(WS, "Box/pic.png");
    await render();
    // jsdom's File has no arrayBuffer; the import reads only the name and the bytes
    const file = { name: "pic.png", arrayBuffer: async () => new Uint8Array([1, 2]).buffer } as unknown as File;
    await drag(null, row("Box")!, [file]);
    expect(calls("writeBinaryFile").map((a) => a[0])).toEqual(["Box/pic 2.png"]);
  });

  it("a row dropped in another folder of the workspace is copied there and deleted here", async () => {
    fake.addNote(WS, "n.md", "body");
    fake.addNote("/other", "x.md");
    await render([
      { root: WS, name: "ws" },
      { root: "/other", name: "other" },
    ]);
    const otherTree = host.querySelector<HTMLElement>('.orv-pages[data-root="/other"]')!;
    await drag(row("n.md")!, otherTree);
    expect(calls("renameNote")).toEqual([]);
    expect(fake.root("/other").notes.get("n.md")?.markdownBody).toBe("body");
    expect(fake.root(WS).notes.has("n.md")).toBe(false);
  });
});

describe("folder colours follow their folder", () => {
  const OTHER = "/other";
  const seeded = {
    [`${WS}::F`]: "red",
    [`${WS}::F/G`]: "blue",
    [`${WS}::F2`]: "green",
    [`${OTHER}::F`]: "teal",
  };
  const rename = async (value: string) => {
    await openMenu("F");
    await click(menuItem("Rename"));
    const input = host.querySelector<HTMLInputElement>(".orv-page__rename")!;
    input.value = value;
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
  };
  const otherRow = (path: string) => row(path, host.querySelector('.orv-pages[data-root="/other"]')!)!;

  it.each([
    ["renamed in the tree", () => rename("H"), { [`${WS}::H`]: "red", [`${WS}::H/G`]: "blue", [`${WS}::F2`]: "green", [`${OTHER}::F`]: "teal" }],
    ["refused a taken name", () => rename("F2"), seeded],
    [
      "dropped on another folder",
      () => drag(row("F")!, row("Box")!),
      { [`${WS}::Box/F`]: "red", [`${WS}::Box/F/G`]: "blue", [`${WS}::F2`]: "green", [`${OTHER}::F`]: "teal" },
    ],
    [
      "dropped in another folder of the workspace",
      () => drag(row("F")!, otherRow("In")),
      { [`${OTHER}::In/F`]: "red", [`${OTHER}::In/F/G`]: "blue", [`${WS}::F2`]: "green", [`${OTHER}::F`]: "teal" },
    ],
    [
      "deleted",
      async () => {
        vi.spyOn(window, "confirm").mockReturnValue(true);
        await openMenu("F");
        await click(menuItem("Delete"));
      },
      { [`${WS}::F2`]: "green", [`${OTHER}::F`]: "teal" },
    ],
  ])("%s", async (_case, change, expected) => {
    fake.addNote(WS, "F/a.md");
    fake.addNote(WS, "F/G/b.md");
    fake.addNote(WS, "F2/c.md");
    fake.addNote(WS, "Box/x.md");
    for (const f of ["F", "F/G", "F2", "Box"]) fake.root(WS).folders.add(f);
    fake.addNote(OTHER, "In/y.md");
    fake.root(OTHER).folders.add("In");
    localStorage.setItem(FOLDER_COLORS_KEY, JSON.stringify(seeded));
    await render([
      { root: WS, name: "ws" },
      { root: OTHER, name: "other" },
    ]);
    expect(row("F")!.dataset.folderColor).toBe("red");
    await change();
    expect(JSON.parse(localStorage.getItem(FOLDER_COLORS_KEY)!)).toEqual(expected);
  });
});

describe("the recents and links sections", () => {
  it("a recent opens on a click; its remove button only removes it", async () => {
    fake.addNote(WS, "a.md");
    fake.addNote(WS, "b.md");
    recordRecent(WS, { root: WS, relPath: "a.md" }, "a");
    recordRecent(WS, { root: WS, relPath: "b.md" }, "b");
    await render();
    await click(host.querySelector(".orv-section--recents .orv-section__head")!);
    const recent = (path: string) => host.querySelector<HTMLElement>(`.orv-recent[data-path="${path}"]`);
    await click(recent("b.md")!.querySelector(".orv-recent__remove")!);
    expect(recent("b.md")).toBeNull();
    expect(getTabsState().docs.active).toBeNull();
    await click(recent("a.md")!);
    expect(getTabsState().docs.active).toEqual({ root: WS, relPath: "a.md" });
  });

  it.each([
    ["the link itself", ".orv-linkbm", 1, 1, false],
    ["its edit button", ".orv-linkbm__edit", 0, 1, true],
    ["its remove button", ".orv-linkbm__remove", 0, 0, false],
  ])("a click on %s", async (_target, selector, opened, linksLeft, dialog) => {
    addLink(WS, "https://example.com/a", "A");
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await render();
    await click(host.querySelector(selector)!);
    expect(open).toHaveBeenCalledTimes(opened);
    expect(host.querySelectorAll(".orv-linkbm")).toHaveLength(linksLeft);
    expect(document.querySelector(".orv-linkdlg") != null).toBe(dialog);
  });
});
