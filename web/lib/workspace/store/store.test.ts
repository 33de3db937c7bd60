import { beforeEach, describe, expect, it, vi } from "vitest";

const registry = vi.hoisted(() => ({ shared: new Set<string>(), maintained: 0 }));

// The folder registry is its own module; here a small stand-in: ids from the root, a set of
// roots that count as shared.
vi.mock("@/lib/workspace/info", () => {
  const key = (root: string) => `orvane:workspace-folders:${root}`;
  const norm = (r: string) => r.normalize("NFC").replace(/[\\/]+$/, "");
  const list = (storage: Storage, main: string) => {
    const raw = JSON.parse(storage.getItem(key(main)) ?? "[]") as Array<{ root: string; name: string; folderId: string }>;
    return raw;
  };
  return {
    addedFoldersKey: key,
    addedFolders: list,
    maintainFolderRegistry: () => void registry.maintained++,
    registryLookup: (_s: Storage, root: string) => ({ root, folderId: `fid:${norm(root)}` }),
    isSharedFolder: (_s: Storage, _main: string, folder: string) => registry.shared.has(folder),
    workspaceFolders: (storage: Storage, main: string, _roots: string[], name: string) => [
      { root: main, name, folderId: `fid:${norm(main)}`, shared: false },
      ...list(storage, main).map((f) => ({ ...f, shared: registry.shared.has(f.root) })),
    ],
  };
});

import {
  DEFAULT_VIEW_MEMORY,
  RIGHT_WIDTH_KEY,
  SIDEBAR_WIDTH_KEY,
  WSTAB_COLORS_KEY,
  addFolder,
  cleanRailOrder,
  closeWorkspaceTab,
  displayName,
  nextColor,
  openRoot,
  openWorkspaceTab,
  readColorMap,
  readOpenRoot,
  readRailVisibility,
  readRecents,
  readRightWidth,
  readSidebarWidth,
  readTabs,
  removeColorPrefix,
  removeFolder,
  removeRecent,
  renameColor,
  reorderWorkspaceTab,
  resetViewMemory,
  selectWorkspace,
  setColor,
  setMainFolder,
  switchViewMemory,
  arrangeRail,
  railShown,
  readRailOrder,
  saveRailOrder,
  saveRailVisibility,
  workspaceSnapshot,
} from "./index";
import { activityGroup, type ActivityEntry } from "../frame/activity";

const set = (k: string, v: unknown) => localStorage.setItem(k, typeof v === "string" ? v : JSON.stringify(v));
const get = (k: string) => {
  const v = localStorage.getItem(k);
  return v == null ? null : JSON.parse(v);
};
const folders = (main: string) => get(`orvane:workspace-folders:${main}`);

function state(open: string | null, tabs: string[], recents: string[] = tabs) {
  if (open) set("orvane:workspace-root", open);
  set("orvane:workspace-tabs", tabs);
  set("orvane:workspace-recents", recents);
}

beforeEach(() => {
  localStorage.clear();
  registry.shared.clear();
});

describe("opening and tabs", () => {
  it("keeps one tab per normalised root but puts the exact string at the front of the recents", () => {
    openRoot("/w/a");
    openRoot("/w/b");
    openRoot("/w/a/");
    openRoot("/w/A");
    expect(readOpenRoot()).toBe("/w/A");
    expect(readTabs()).toEqual(["/w/a", "/w/b", "/w/A"]);
    expect(readRecents()).toEqual(["/w/A", "/w/a/", "/w/b", "/w/a"]);
  });

  it("cuts the recents to 20 and drops entries that are not non-empty strings", () => {
    set("orvane:workspace-recents", ["", 3, null, ...Array.from({ length: 25 }, (_, i) => `/r${i}`)]);
    expect(readRecents()).toHaveLength(20);
    expect(readRecents()[0]).toBe("/r0");
    openRoot("/r7");
    const after = readRecents();
    expect(after).toHaveLength(20);
    expect(after.slice(0, 3)).toEqual(["/r7", "/r0", "/r1"]);
    expect(after.filter((r) => r === "/r7")).toHaveLength(1);
  });

  it.each([
    // tabs, open, closing, tabs after, open after
    [["/a", "/b", "/c"], "/b", "/b", ["/a", "/c"], "/c"],
    [["/a", "/b", "/c"], "/c", "/c/", ["/a", "/b"], "/b"],
    [["/a", "/b", "/c"], "/a", "/b", ["/a", "/c"], "/a"],
    [["/a"], "/a", "/a", [], null],
    [["/a", "/b"], "/a", "/x", ["/a", "/b"], "/a"],
  ])("tabs %j open %s, closing %s leaves %j open %s", (tabs, open, closing, after, openAfter) => {
    state(open, tabs);
    closeWorkspaceTab(closing);
    expect(readTabs()).toEqual(after);
    expect(readOpenRoot()).toBe(openAfter);
  });

  it("shows no workspace after closing the last open tab", () => {
    openWorkspaceTab("browser");
    expect(workspaceSnapshot().root).toBe("browser");
    closeWorkspaceTab("browser");
    expect(workspaceSnapshot()).toMatchObject({ root: null, workspaceTabs: [] });
  });

  it.each([
    ["/a", "/c", ["/b", "/c", "/a"]],
    ["/c", "/a", ["/c", "/a", "/b"]],
    ["/b", "/b", ["/a", "/b", "/c"]],
    ["/x", "/a", ["/a", "/b", "/c"]],
  ])("moving %s to %s gives %j", (from, to, after) => {
    state("/a", ["/a", "/b", "/c"]);
    reorderWorkspaceTab(from, to);
    expect(readTabs()).toEqual(after);
  });

  it("removeRecent of the open root closes the workspace but keeps its tab", () => {
    state("/a", ["/a", "/b"], ["/a", "/b"]);
    removeRecent("/b");
    expect(readOpenRoot()).toBe("/a");
    removeRecent("/a");
    expect(readOpenRoot()).toBeNull();
    expect(readRecents()).toEqual([]);
    expect(readTabs()).toEqual(["/a", "/b"]);
  });

  it("opens browser storage when selecting outside the desktop", async () => {
    await expect(selectWorkspace()).resolves.toBe("browser");
    expect(workspaceSnapshot().workspaceTabs).toEqual([{ root: "browser", name: "Browser workspace" }]);
  });

  it.each([
    ["/home/me/Notes", "Notes"],
    ["/home/me/Notes//", "Notes"],
    ["C:\\Users\\me\\Vault\\", "Vault"],
    ["/", "/"],
    ["browser", "Browser workspace"],
  ])("the display name of %j is %j", (root, name) => {
    expect(displayName(root)).toBe(name);
  });
});

describe("joined folders", () => {
  beforeEach(() => state("/w/main", ["/w/main"]));

  it.each([
    ["/w/main/sub", false],
    ["/w", false],
    ["/w/main/", false],
    ["/w/mainly", true],
    ["/x", true],
  ])("joining %s changes the list: %s", (path, joined) => {
    expect(addFolder(path)).toBe(joined);
    expect(folders("/w/main")).toEqual(joined ? [{ root: path, name: displayName(path), folderId: `fid:${path}` }] : null);
  });

  it("compares with backslashes turned into slashes and leaves overlapping joins unchanged", () => {
    state("C:\\w\\main", ["C:\\w\\main"]);
    expect(addFolder("C:/w/main/sub")).toBe(false);
    expect(addFolder("D:\\x", "Extra")).toBe(true);
    expect(addFolder("D:/x/y")).toBe(false);
    expect(addFolder("D:/")).toBe(false);
    expect(folders("C:\\w\\main")).toEqual([{ root: "D:\\x", name: "Extra", folderId: "fid:D:\\x" }]);
  });

  it("joins nothing without an open workspace", () => {
    localStorage.removeItem("orvane:workspace-root");
    expect(addFolder("/x")).toBe(false);
  });

  it("drops a joined folder", () => {
    addFolder("/x");
    addFolder("/y");
    removeFolder("/x/");
    expect(folders("/w/main").map((f: { root: string }) => f.root)).toEqual(["/y"]);
    expect(readOpenRoot()).toBe("/w/main");
  });

  it("removing the main folder promotes the first joined folder that is not shared", () => {
    state("/w/main", ["/w/main", "/w/y", "/other"]);
    addFolder("/w/x");
    addFolder("/w/y");
    addFolder("/w/z");
    registry.shared.add("/w/x");
    removeFolder("/w/main");
    expect(readOpenRoot()).toBe("/w/y");
    expect(folders("/w/main")).toBeNull();
    expect(folders("/w/y").map((f: { root: string }) => f.root)).toEqual(["/w/x", "/w/z"]);
    expect(readTabs()).toEqual(["/w/y", "/other"]);
  });

  it("removing the main folder changes nothing when every joined folder is shared", () => {
    addFolder("/w/x");
    registry.shared.add("/w/x");
    const before = { ...localStorage };
    removeFolder("/w/main");
    expect({ ...localStorage }).toEqual(before);
  });

  it("promoting copies the per-workspace keys without overwriting, and keeps the old ones", () => {
    addFolder("/w/x");
    addFolder("/w/y");
    set("orvane:settings:/w/main", "old settings");
    set("orvane:tabs:/w/main", "old tabs");
    set("orvane:tabs:/w/x", "own tabs");
    set("orvane:workspace-fid:/w/main", "fid-main");
    set("orvane:unrelated:/w/mainframe", "keep");
    set("orvane:workspace-tabs", ["/w/main", "/b"]);
    setMainFolder("/w/x");
    expect(readOpenRoot()).toBe("/w/x");
    expect(localStorage.getItem("orvane:settings:/w/x")).toBe("old settings");
    expect(localStorage.getItem("orvane:tabs:/w/x")).toBe("own tabs");
    expect(localStorage.getItem("orvane:settings:/w/main")).toBe("old settings");
    // The identity seen at a path stays with the path.
    expect(localStorage.getItem("orvane:workspace-fid:/w/x")).toBeNull();
    expect(folders("/w/x")).toEqual([
      { root: "/w/main", name: "main", folderId: "fid:/w/main" },
      { root: "/w/y", name: "y", folderId: "fid:/w/y" },
    ]);
    expect(folders("/w/main")).toBeNull();
    expect(readTabs()).toEqual(["/w/x", "/b"]);
  });

  it.each([
    ["a shared folder", "/w/x", true],
    ["the main root", "/w/main", false],
    ["a folder that is not joined", "/w/q", false],
  ])("promoting %s does nothing", (_, root, shared) => {
    addFolder("/w/x");
    if (shared) registry.shared.add("/w/x");
    setMainFolder(root);
    expect(readOpenRoot()).toBe("/w/main");
    expect(folders("/w/main")).toHaveLength(1);
  });

  it("lists the main folder first, then the joined folders", () => {
    addFolder("/w/x", "Extra");
    expect(workspaceSnapshot().folders.map((f) => [f.root, f.name])).toEqual([
      ["/w/main", "main"],
      ["/w/x", "Extra"],
    ]);
  });
});

describe("colour map", () => {
  it("drops bad values, deletes on no colour, renames and removes by prefix", () => {
    set(WSTAB_COLORS_KEY, { "/a": "red", "/b": "", "/c": 4, "/d/1": "teal", "/d/2": "blue" });
    expect(readColorMap(WSTAB_COLORS_KEY)).toEqual({ "/a": "red", "/d/1": "teal", "/d/2": "blue" });
    setColor(WSTAB_COLORS_KEY, "/a", null);
    renameColor(WSTAB_COLORS_KEY, "/d/1", "/e");
    removeColorPrefix(WSTAB_COLORS_KEY, "/d/");
    expect(readColorMap(WSTAB_COLORS_KEY)).toEqual({ "/e": "teal" });
    set(WSTAB_COLORS_KEY, "[1,2]");
    expect(readColorMap(WSTAB_COLORS_KEY)).toEqual({});
  });

  it.each([
    ["red", "red", null],
    ["red", "blue", "blue"],
    [undefined, "teal", "teal"],
    ["red", null, null],
  ])("current %s, chosen %s gives %s", (current, chosen, next) => {
    expect(nextColor(current, chosen)).toBe(next);
  });
});

describe("panels and activity bar settings", () => {
  it.each([
    ["1000", 480, 720],
    ["0", 260, 360],
    ["garbage", 260, 360],
    ["100", 200, 280],
    ["300.6", 301, 301],
  ])("a stored width %s reads as %i (sidebar) and %i (right)", (stored, left, right) => {
    set(SIDEBAR_WIDTH_KEY, stored);
    set(RIGHT_WIDTH_KEY, stored);
    expect(readSidebarWidth()).toBe(left);
    expect(readRightWidth()).toBe(right);
  });

  it("reads absent widths as their defaults", () => {
    expect([readSidebarWidth(), readRightWidth()]).toEqual([260, 360]);
  });

  it.each([
    [
      ["voice", "x"],
      ["voice", "todo", "calendar", "graph", "git"],
    ],
    [
      ["git", "git", "todo"],
      ["git", "todo", "calendar", "graph", "voice"],
    ],
    ["nonsense", ["todo", "calendar", "graph", "git", "voice"]],
  ])("a stored order %j places the entries as %j", (stored, order) => {
    expect(arrangeRail(["todo", "calendar", "graph", "git", "voice"], cleanRailOrder(stored))).toEqual(order);
  });

  it("shows a newly registered entry at its default place among the stored ones", () => {
    const entry = (id: string, order: number): ActivityEntry => ({ id, group: "rail", order, labelKey: id, Icon: () => null, run: () => {} });
    const entries = [entry("graph", 30), entry("agents", 5), entry("git", 40)];
    expect(activityGroup(entries, "rail", ["git", "graph"], {}).map((e) => e.id)).toEqual(["git", "graph", "agents"]);
    expect(activityGroup(entries, "rail", [], {}).map((e) => e.id)).toEqual(["agents", "graph", "git"]);
  });

  it("keeps stored places of entries this build does not register", () => {
    saveRailOrder(["voice", "x", 3 as unknown as string, "voice", "git"]);
    expect(readRailOrder()).toEqual(["voice", "x", "git"]);
  });

  it("hides only the hideable entries, and only when stored as false", () => {
    set("orvane:rail-visibility", { graph: false, todo: 0, calendar: false });
    const visibility = readRailVisibility();
    expect(["todo", "graph", "git"].map((id) => railShown(visibility, id))).toEqual([true, false, true]);
    const entry = (id: string, order: number, alwaysShown = false): ActivityEntry => ({ id, group: "rail", order, labelKey: id, alwaysShown, Icon: () => null, run: () => {} });
    const entries = [entry("todo", 10), entry("calendar", 20, true), entry("graph", 30), entry("git", 40), entry("voice", 50, true)];
    expect(activityGroup(entries, "rail", ["voice"], visibility).map((e) => e.id)).toEqual(["voice", "todo", "calendar", "git"]);
    saveRailVisibility({ git: false });
    expect(readRailVisibility()).toEqual({ graph: false, calendar: false, git: false });
  });
});

describe("per-workspace view memory", () => {
  it("stores the entry under the old root and restores the new root's entry or the default", () => {
    resetViewMemory();
    const a = { agents: true, agentSection: "tasks", graph: false, panel: "git" as const };
    expect(switchViewMemory("/a/", "/b", a)).toEqual(DEFAULT_VIEW_MEMORY);
    expect(switchViewMemory("/b", "/a", { ...DEFAULT_VIEW_MEMORY, graph: true })).toEqual(a);
    expect(switchViewMemory("/a", "/b", a)).toEqual({ ...DEFAULT_VIEW_MEMORY, graph: true });
  });
});
