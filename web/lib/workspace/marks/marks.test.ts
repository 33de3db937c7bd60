import { afterEach, describe, expect, it, vi } from "vitest";

import { fanOutDelete, fanOutFolderDelete, fanOutFolderRename, fanOutRename } from "../tabs/references";
import {
  BOOKMARKS_KEY,
  clearBookmarks,
  coerceBookmarks,
  favoritesKey,
  groupBookmarks,
  moveBookmarksUnder,
  readBookmarks,
  readFavorites,
  readRecents,
  recordRecent,
  removeBookmark,
  removeBookmarksUnder,
  removeFavoritesUnder,
  removeRecentsUnder,
  renameBookmark,
  renameFavorite,
  renameRecent,
  toggleBookmark,
  toggleFavorite,
} from ".";

afterEach(() => localStorage.clear());

const paths = (list: Array<{ relPath: string }>) => list.map((r) => r.relPath);
const ref = (relPath: string, root = "/ws") => ({ root, relPath });

describe("favourites", () => {
  it("toggling twice leaves the list as before; each change is announced for the workspace", () => {
    const heard = vi.fn();
    window.addEventListener("orvane:favorites-changed", heard);
    toggleFavorite("/ws", ref("a.md"));
    const before = localStorage.getItem(favoritesKey("/ws"));
    toggleFavorite("/ws", ref("b.md"), "B");
    expect(readFavorites("/ws")).toEqual([{ root: "/ws", relPath: "b.md", name: "B" }, ref("a.md")]);
    toggleFavorite("/ws", ref("b.md", "/ws/"));
    expect(localStorage.getItem(favoritesKey("/ws"))).toBe(before);
    expect(heard).toHaveBeenCalledTimes(3);
    window.removeEventListener("orvane:favorites-changed", heard);
  });

  it("compare by the reference key: case is kept, separators and NFC are not", () => {
    toggleFavorite("/ws", ref("Notes/Café.md"));
    toggleFavorite("/ws", ref("notes/café.md"));
    toggleFavorite("/ws", ref("\\Notes\\Cafe\u0301.md"));
    expect(paths(readFavorites("/ws"))).toEqual(["notes/café.md"]);
  });

  it("rename only a present favourite (dropping one already at the target) and remove those under a folder without storing a no-op", () => {
    localStorage.setItem(favoritesKey("/ws"), JSON.stringify(["F/a.md", { relPath: "b.md", name: "Bee" }, "F/G/c.md", "Fx.md"]));
    renameFavorite("/ws", ref("b.md"), ref("F/a.md"), "Moved");
    expect(readFavorites("/ws")).toEqual([{ root: "/ws", relPath: "F/a.md", name: "Moved" }, ref("F/G/c.md"), ref("Fx.md")]);
    const heard = vi.fn();
    window.addEventListener("orvane:favorites-changed", heard);
    renameFavorite("/ws", ref("nope.md"), ref("x.md"));
    removeFavoritesUnder("/ws", "/ws", "Nope/");
    expect(heard).not.toHaveBeenCalled();
    removeFavoritesUnder("/ws", "/ws", "F/");
    expect(paths(readFavorites("/ws"))).toEqual(["Fx.md"]);
    window.removeEventListener("orvane:favorites-changed", heard);
  });
});

describe("recents", () => {
  it("rename keeps the old name unless given one; remove-under takes only that root's entries below the folder", () => {
    recordRecent("/ws", ref("F/x.md"));
    recordRecent("/ws", ref("F/y.md", "/other"));
    recordRecent("/ws", ref("a.md"), "Aye");
    recordRecent("/ws", ref("b.md"));
    renameRecent("/ws", ref("a.md"), ref("b.md"));
    expect(readRecents("/ws")).toEqual([{ root: "/ws", relPath: "b.md", name: "Aye" }, ref("F/y.md", "/other"), ref("F/x.md")]);
    removeRecentsUnder("/ws", "/ws", "F");
    expect(paths(readRecents("/ws"))).toEqual(["b.md", "F/y.md"]);
  });
});

describe("bookmarks", () => {
  it.each([
    ["not an array", { root: "/ws" }, []],
    [
      "junk, an unfoldered empty path and a later duplicate dropped; a folder root with an empty path kept",
      [
        3,
        null,
        { root: "", relPath: "a.md" },
        { root: "/ws", relPath: 7 },
        { root: "/ws", relPath: "" },
        { root: "/ws", relPath: "", kind: "folder", name: "  ", workspaceName: " Home ", addedAt: "x" },
        { root: "/ws", relPath: "a.md", addedAt: 5, name: " A " },
        { root: "/ws/", relPath: "a.md", name: "again" },
      ],
      [
        { workspaceRoot: "/ws", root: "/ws", relPath: "", kind: "folder", workspaceName: "Home", addedAt: 0 },
        { workspaceRoot: "/ws", root: "/ws", relPath: "a.md", name: "A", addedAt: 5 },
      ],
    ],
  ])("coercion: %s", (_, raw, expected) => expect(coerceBookmarks(raw)).toEqual(expected));

  it("toggle puts a new bookmark first with the time and removes an existing one; each change announced device-wide", () => {
    const roots: string[] = [];
    const onChange = (e: Event) => roots.push((e as CustomEvent).detail.root);
    window.addEventListener("orvane:bookmarks-changed", onChange);
    toggleBookmark({ root: "/ws", relPath: "a.md" }, 10);
    toggleBookmark({ root: "/ws", relPath: "", kind: "folder", workspaceRoot: "/main" }, 20);
    toggleBookmark({ root: "/ws", relPath: "" }); // a file needs a path
    expect(readBookmarks()).toEqual([
      { workspaceRoot: "/main", root: "/ws", relPath: "", kind: "folder", addedAt: 20 },
      { workspaceRoot: "/ws", root: "/ws", relPath: "a.md", addedAt: 10 },
    ]);
    toggleBookmark({ root: "/ws", relPath: "a.md" });
    expect(paths(readBookmarks())).toEqual([""]);
    clearBookmarks();
    expect(localStorage.getItem(BOOKMARKS_KEY)).toBe("[]");
    expect(roots).toEqual(["*", "*", "*", "*"]);
    window.removeEventListener("orvane:bookmarks-changed", onChange);
  });

  it("rename moves one bookmark (the list then reads one bookmark per key); folder moves carry the folder's own and those below", () => {
    for (const [relPath, kind] of [["F", "folder"], ["F/a.md"], ["F/G/b.md"], ["Fx.md"], ["c.md"]] as const) {
      toggleBookmark({ root: "/ws", relPath, ...(kind ? { kind, name: "Old" } : {}) });
    }
    renameBookmark(ref("c.md"), ref("Fx.md"));
    moveBookmarksUnder("/ws", "F", "/ws2", "Arch/H");
    expect(readBookmarks().map((b) => [b.root, b.relPath, b.name])).toEqual([
      ["/ws", "Fx.md", undefined],
      ["/ws2", "Arch/H/G/b.md", undefined],
      ["/ws2", "Arch/H/a.md", undefined],
      ["/ws2", "Arch/H", "H"],
    ]);
    removeBookmarksUnder("/ws2", "Arch/H");
    expect(paths(readBookmarks())).toEqual(["Fx.md"]);
  });

  it("group by normalised workspace root in order of first appearance, named by the first bookmark or the root's last segment", () => {
    const groups = groupBookmarks(
      coerceBookmarks([
        { workspaceRoot: "/home/u/Work/", root: "/home/u/Work", relPath: "a.md" },
        { workspaceRoot: "/home/u/Notes", workspaceName: "My notes", root: "/home/u/Notes", relPath: "b.md" },
        { workspaceRoot: "/home/u/Work", workspaceName: "Later name", root: "/home/u/Work", relPath: "c.md" },
      ]),
    );
    expect(groups.map((g) => [g.workspaceName, paths(g.bookmarks)])).toEqual([
      ["Work", ["a.md", "c.md"]],
      ["My notes", ["b.md"]],
    ]);
  });
});

describe("the fan-out", () => {
  it("keeps favourites, recents and bookmarks right through renames, folder moves and deletions", async () => {
    for (const p of ["F/a.md", "b.md", "gone.md"]) {
      toggleFavorite("/ws", ref(p));
      recordRecent("/ws", ref(p));
      toggleBookmark(ref(p));
    }
    toggleFavorite("/ws", ref("named.md"), "named");
    toggleBookmark({ ...ref("mine.md"), name: "My own" });
    await fanOutRename("/ws", "/ws", [
      { from: "b.md", to: "c.md" },
      { from: "named.md", to: "Sub/renamed.md" },
      { from: "mine.md", to: "yours.md" },
    ]);
    // a name that was the file's name follows the rename; one the user gave stays
    expect(readFavorites("/ws").find((r) => r.relPath === "Sub/renamed.md")?.name).toBe("renamed");
    expect(readBookmarks().find((b) => b.relPath === "yours.md")?.name).toBe("My own");
    removeFavoritesUnder("/ws", "/ws", "Sub");
    removeBookmark(ref("yours.md"));
    await fanOutFolderRename("/ws", "/ws", "F", "G");
    await fanOutDelete("/ws", "/ws", ["gone.md"]);
    for (const list of [readFavorites("/ws"), readRecents("/ws"), readBookmarks()]) expect(paths(list).sort()).toEqual(["G/a.md", "c.md"]);
    await fanOutFolderDelete("/ws", "/ws", "G");
    for (const list of [readFavorites("/ws"), readRecents("/ws"), readBookmarks()]) expect(paths(list)).toEqual(["c.md"]);
  });
});
