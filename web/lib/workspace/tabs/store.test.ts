import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const data = vi.hoisted(() => ({
  createNote: vi.fn(),
  saveNote: vi.fn(),
}));
vi.mock("@/lib/workspace/data", () => data);

import { commitDraft, newNotePath, openNewNote } from "./newNote";
import { getDraft, clearDraftsForTest } from "./drafts";
import { docKey } from "./docRef";
import { parseOpenDocs } from "./openDocs";
import { leavesOf, panesKey } from "./paneTree";
import { fanOutDelete, fanOutFolderDelete, fanOutFolderRename, fanOutRename, registerReferenceStore } from "./references";
import { readNoteView, writeNoteView } from "./noteView";
import {
  attachWorkspace,
  closeAllTabs,
  closeDocument,
  closeOtherTabs,
  closePane,
  closeTabsToRight,
  focusPane,
  getTabsState,
  openDocument,
  orderedTabs,
  reorderTab,
  resetTabsForTest,
  setTabColor,
  splitFocusedPane,
  TAB_COLORS_KEY,
  tabColor,
  togglePin,
} from "./store";
import { knownSessions, setTerminalSessions } from "@/lib/terminal/testing";

const A = "/home/u/alpha";
const B = "/home/u/beta";
const ref = (relPath: string, root = A) => ({ root, relPath });
const tabs = () => orderedTabs(getTabsState()).map((t) => t.relPath);
const active = () => getTabsState().docs.active?.relPath ?? null;
const panes = () => leavesOf(getTabsState().panes.tree).map((l) => l.payload?.relPath ?? null);

beforeEach(() => {
  localStorage.clear();
  resetTabsForTest();
  clearDraftsForTest();
  setTerminalSessions(null);
  data.createNote.mockReset();
  data.saveNote.mockReset();
});
afterEach(() => setTerminalSessions(null));

function openAll(...paths: string[]) {
  for (const p of paths) openDocument(ref(p));
}

describe("reading the open documents", () => {
  const known = knownSessions((id) => id === "live");
  it.each([
    ["a parse failure reads as no tabs", "{oops", [], null],
    [
      "bare strings are paths in the main root; empty paths and duplicates go",
      JSON.stringify({ tabs: ["a.md", "", { relPath: "a.md", root: A }, { root: B, relPath: "a.md" }], active: "a.md" }),
      [`${A}|a.md`, `${B}|a.md`],
      "a.md",
    ],
    [
      "ended terminals are dropped and an active one that is gone gives the first tab",
      JSON.stringify({ tabs: ["terminal://local/dead", "terminal://local/live", "x.md"], active: "terminal://local/dead" }),
      [`${A}|terminal://local/live`, `${A}|x.md`],
      "terminal://local/live",
    ],
    ["an active file that is not a tab gives none", JSON.stringify({ tabs: ["x.md"], active: { relPath: "y.md" } }), [`${A}|x.md`], null],
  ])("%s", (_, text, expected, act) => {
    const d = parseOpenDocs(text, A, known);
    expect(d.tabs.map((t) => `${t.root}|${t.relPath}`)).toEqual(expected);
    expect(d.active?.relPath ?? null).toBe(act);
  });

  it("keeps a stored name only when it is a non-empty string", () => {
    const d = parseOpenDocs(
      JSON.stringify({
        tabs: [
          { relPath: "a.md", name: "Alpha" },
          { relPath: "b.md", name: 3 },
        ],
      }),
      A,
      known,
    );
    expect(d.tabs).toEqual([
      { root: A, relPath: "a.md", name: "Alpha" },
      { root: A, relPath: "b.md" },
    ]);
  });
});

describe("tabs per workspace", () => {
  it("each workspace gets its own tabs, pins and panes back when it opens again", () => {
    attachWorkspace(A);
    openAll("a1.md", "a2.md");
    togglePin(ref("a2.md"));
    splitFocusedPane("row");
    openDocument(ref("a1.md"));
    attachWorkspace(B);
    expect(tabs()).toEqual([]);
    openDocument(ref("b1.md", B));
    attachWorkspace(A);
    expect(tabs()).toEqual(["a2.md", "a1.md"]);
    expect(panes()).toEqual(["a2.md", "a1.md"]);
    expect(active()).toBe("a1.md");
    attachWorkspace(B);
    expect(tabs()).toEqual(["b1.md"]);
  });

  it("an empty focused pane shows the last tab that is not a terminal after restoring", () => {
    setTerminalSessions({ isKnown: () => true });
    localStorage.setItem(`orvane:opendocs:${A}`, JSON.stringify({ tabs: ["x.md", "y.png", "terminal://local/t"], active: null }));
    attachWorkspace(A);
    expect(panes()).toEqual(["y.png"]);
    expect(active()).toBe("y.png");
  });

  it("opening an open tab activates it, renames it when a new name is given, and adds no second tab", () => {
    attachWorkspace(A);
    openDocument(ref("a.md"), { name: "Alpha" });
    openAll("b.md");
    openDocument(ref("a.md"), { name: "Alpha 2" });
    expect(getTabsState().docs.tabs).toEqual([
      { root: A, relPath: "a.md", name: "Alpha 2" },
      { root: A, relPath: "b.md" },
    ]);
    expect(active()).toBe("a.md");
    expect(JSON.parse(localStorage.getItem(`orvane:opendocs:${A}`)!).active).toEqual({ root: A, relPath: "a.md" });
  });
});

describe("closing tabs", () => {
  beforeEach(() => attachWorkspace(A));

  it("the focused document closing in one pane shows the most recently active tab still open", () => {
    openAll("a.md", "b.md", "c.md", "d.md");
    openDocument(ref("b.md"));
    openDocument(ref("d.md"));
    closeDocument(ref("d.md"));
    expect([tabs(), active(), panes()]).toEqual([["a.md", "b.md", "c.md"], "b.md", ["b.md"]]);
    closeDocument(ref("b.md"));
    // the history still has a.md? no: c.md and a.md were active before b.md; c.md is newer
    expect(active()).toBe("c.md");
  });

  it("closing the active tab while split leaves the other panes and removes those that showed it", () => {
    openAll("a.md", "b.md");
    splitFocusedPane("row");
    openDocument(ref("a.md"));
    splitFocusedPane("column");
    openDocument(ref("c.md"));
    expect(panes()).toEqual(["b.md", "a.md", "c.md"]);
    focusPane(leavesOf(getTabsState().panes.tree)[1].id);
    closeDocument(ref("a.md"));
    expect(panes()).toEqual(["b.md", "c.md"]);
    expect(tabs()).toEqual(["b.md", "c.md"]);
  });

  it("close others, to the right and all keep pinned tabs", () => {
    openAll("a.md", "b.md", "c.md", "d.md", "e.md");
    togglePin(ref("d.md"));
    expect(tabs()).toEqual(["d.md", "a.md", "b.md", "c.md", "e.md"]);
    closeTabsToRight(ref("b.md"));
    expect([tabs(), active()]).toEqual([["d.md", "a.md", "b.md"], "b.md"]);
    closeOtherTabs(ref("a.md"));
    expect([tabs(), active()]).toEqual([["d.md", "a.md"], "a.md"]);
    closeAllTabs();
    expect([tabs(), active(), panes()]).toEqual([["d.md"], "d.md", ["d.md"]]);
  });

  it.each([
    ["an unpinned tab", "e.md", "a.md", ["b.md", "d.md", "e.md", "a.md", "c.md"]],
    ["a pinned tab among the pins, forwards", "b.md", "d.md", ["d.md", "b.md", "a.md", "c.md", "e.md"]],
    ["a pinned tab among the pins, backwards", "d.md", "b.md", ["d.md", "b.md", "a.md", "c.md", "e.md"]],
  ])("dragging %s moves it to the other's index", (_, from, to, after) => {
    openAll("a.md", "b.md", "c.md", "d.md", "e.md");
    togglePin(ref("b.md"));
    togglePin(ref("d.md"));
    reorderTab(ref(from), ref(to));
    expect(tabs()).toEqual(after);
  });

  it("closing a pane that shows a terminal closes its tab too", () => {
    const closed: string[] = [];
    setTerminalSessions({ isKnown: () => true, closeTab: (r) => closed.push(r.relPath) });
    openAll("a.md");
    splitFocusedPane("row");
    openDocument(ref("terminal://local/t1"));
    closePane(getTabsState().panes.focusedId);
    expect([tabs(), panes(), closed]).toEqual([["a.md"], ["a.md"], ["terminal://local/t1"]]);
  });
});

describe("rename, move and delete", () => {
  beforeEach(() => attachWorkspace(A));

  it("a folder rename moves every tab below it with its pin, colour, pane and view options", async () => {
    openAll("Docs/x.md", "Docs/sub/y.png", "Docs2/z.md", "top.md");
    togglePin(ref("Docs/sub/y.png"));
    setTabColor(ref("Docs/x.md"), "red");
    writeNoteView(A, "Docs/x.md", { fullWidth: true, smallText: false, font: "mono" });
    openDocument(ref("Docs/x.md"));
    await fanOutFolderRename(A, A, "Docs", "Archive/Docs");
    expect(tabs()).toEqual(["Archive/Docs/sub/y.png", "Archive/Docs/x.md", "Docs2/z.md", "top.md"]);
    expect([active(), panes()]).toEqual(["Archive/Docs/x.md", ["Archive/Docs/x.md"]]);
    const s = getTabsState();
    expect(s.pins).toEqual([docKey(ref("Archive/Docs/sub/y.png"))]);
    expect(tabColor(s, ref("Archive/Docs/x.md"))).toBe("red");
    expect(tabColor(s, ref("Docs/x.md"))).toBeNull();
    expect(readNoteView(A, "Archive/Docs/x.md").font).toBe("mono");
    expect(readNoteView(A, "Docs/x.md").font).toBe("default");
    // and it is stored
    attachWorkspace(B);
    attachWorkspace(A);
    expect(tabs()).toEqual(["Archive/Docs/sub/y.png", "Archive/Docs/x.md", "Docs2/z.md", "top.md"]);
    expect(JSON.parse(localStorage.getItem(TAB_COLORS_KEY)!)).toEqual({ [docKey(ref("Archive/Docs/x.md"))]: "red" });
  });

  it("a folder delete closes every tab below it and drops their pins and colours", async () => {
    openAll("Docs/x.md", "Docs2/z.md", "Docs/y.md");
    togglePin(ref("Docs/x.md"));
    setTabColor(ref("Docs/y.md"), "blue");
    await fanOutFolderDelete(A, A, "Docs");
    expect([tabs(), active(), panes()]).toEqual([["Docs2/z.md"], "Docs2/z.md", ["Docs2/z.md"]]);
    expect(getTabsState().pins).toEqual([]);
    expect(getTabsState().colors).toEqual({});
  });

  it("a file rename moves its tab in place and a delete closes it; other roots and other case are untouched", async () => {
    openAll("a.md", "b.md", "c.md");
    openDocument(ref("b.md", B));
    togglePin(ref("c.md"));
    await fanOutRename(A, A, [{ from: "c.md", to: "Notes/c2.md" }]);
    expect(tabs()).toEqual(["Notes/c2.md", "a.md", "b.md", "b.md"]);
    expect(isPinnedKey("Notes/c2.md")).toBe(true);
    await fanOutDelete(A, A, ["b.md", "A.md"]);
    expect(getTabsState().docs.tabs.map((t) => `${t.root}|${t.relPath}`)).toEqual([`${A}|a.md`, `${A}|Notes/c2.md`, `${B}|b.md`]);
  });

  it("updates a workspace that is not open through its stored keys", async () => {
    openAll("Docs/x.md");
    attachWorkspace(B);
    await fanOutRename(A, A, [{ from: "Docs/x.md", to: "y.md" }]);
    expect(JSON.parse(localStorage.getItem(`orvane:opendocs:${A}`)!).tabs).toEqual([{ root: A, relPath: "y.md" }]);
    expect(localStorage.getItem(panesKey(A))).toContain('"relPath":"y.md"');
  });

  it("every joined store hears every change, even when one of them fails", async () => {
    const heard: string[] = [];
    const leave1 = registerReferenceStore("failing", () => {
      throw new Error("boom");
    });
    const leave2 = registerReferenceStore("later", (c) => void heard.push(c.type));
    const failures = await fanOutDelete(A, A, ["a.md", "b.md"]);
    leave1();
    leave2();
    expect(heard).toEqual(["delete", "delete"]);
    expect(failures.map((f) => f.store)).toEqual(["failing", "failing"]);
  });
});

function isPinnedKey(relPath: string): boolean {
  return getTabsState().pins.includes(docKey(ref(relPath)));
}

describe("new notes", () => {
  beforeEach(() => attachWorkspace(A));

  it.each([
    ["a: b*?", null, [], "a b.md"],
    ["  ", "Docs.md", [], "Docs/Untitled.md"],
    ["Plan", "Docs/", ["Docs/Plan.md", "Docs/Plan-1.md"], "Docs/Plan-2.md"],
    ["Plan", null, ["plan.md"], "Plan.md"],
  ])("named %j in %j beside %j gets %s", (name, folder, taken, path) => {
    expect(newNotePath(name, folder, taken)).toBe(path);
  });

  it("opens as a draft that is written only once its body is not empty, and follows the created path", async () => {
    const first = openNewNote(A, ["Untitled.md"]);
    const second = openNewNote(A, ["Untitled.md"]);
    expect([first.relPath, second.relPath]).toEqual(["Untitled-1.md", "Untitled-2.md"]);
    expect(await commitDraft({} as never, first, "  \n ")).toBeNull();
    expect(data.createNote).not.toHaveBeenCalled();

    data.createNote.mockResolvedValue({ relPath: "Untitled-1 2.md", name: "Untitled-1 2", modifiedMs: 1, downloaded: true });
    data.saveNote.mockResolvedValue(undefined);
    openDocument(first);
    setTabColor(first, "green");
    expect(await commitDraft({} as never, first, "hello")).toBe("Untitled-1 2.md");
    expect(data.createNote.mock.calls[0].slice(1)).toEqual([A, { name: "Untitled-1" }]);
    const saved = data.saveNote.mock.calls[0][2];
    expect([saved.relPath, saved.markdownBody, saved.meta.title]).toEqual(["Untitled-1 2.md", "hello", "Untitled-1"]);
    expect(saved.meta.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(getDraft(first)).toBeNull();
    expect(tabs()).toEqual(["Untitled-1 2.md", "Untitled-2.md"]);
    expect(panes()).toEqual(["Untitled-1 2.md"]);
    expect(tabColor(getTabsState(), ref("Untitled-1 2.md"))).toBe("green");
  });

  it("passes a draft's folder as the folder path plus .md and keeps the draft when creating fails", async () => {
    const d = openNewNote(A, [], { name: "N", folder: "Docs/Sub" });
    data.createNote.mockRejectedValue(new Error("note already exists: Docs/Sub/N.md"));
    await expect(commitDraft({} as never, d, "x")).rejects.toThrow("note already exists");
    expect(data.createNote.mock.calls[0][2]).toEqual({ name: "N", parentRelPath: "Docs/Sub.md" });
    expect(getDraft(d)?.creating).toBe(false);
  });
});
