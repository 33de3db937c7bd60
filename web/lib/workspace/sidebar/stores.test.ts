// The sidebar's stores: sort orders, tree pins, recents and links, and their fan-out.
import { afterEach, describe, expect, it } from "vitest";

import { fanOutFolderDelete, fanOutFolderRename, fanOutRename } from "../tabs/references";
import {
  addLink,
  applyPinChange,
  parseTreeSort,
  readLinks,
  readRecents,
  readTreePins,
  recentsKey,
  recordRecent,
  RECENTS_LIMIT,
  toggleTreePin,
  treePinsKey,
  updateLink,
} from "./stores";

afterEach(() => localStorage.clear());

describe("sort orders", () => {
  it.each([
    ["missing", null, "name asc / name asc"],
    ["both parts", { folders: { key: "date", dir: "desc" }, files: { key: "name", dir: "desc" } }, "date desc / name desc"],
    ["an older single order applies to both", { key: "date", dir: "asc" }, "date asc / date asc"],
    ["unknown values read as name ascending", { folders: { key: "size", dir: "up" }, files: 3 }, "name asc / name asc"],
    ["not an object", "date", "name asc / name asc"],
  ])("%s", (_, raw, expected) => {
    const s = parseTreeSort(raw);
    expect(`${s.folders.key} ${s.folders.dir} / ${s.files.key} ${s.files.dir}`).toBe(expected);
  });
});

describe("tree pins", () => {
  it("toggling adds at the front and removes by reference key (case kept)", () => {
    toggleTreePin("/ws", { root: "/ws", relPath: "a.md" });
    toggleTreePin("/ws", { root: "/ws", relPath: "B/" });
    toggleTreePin("/ws", { root: "/ws", relPath: "A.md" });
    expect(readTreePins("/ws").map((p) => p.relPath)).toEqual(["A.md", "B/", "a.md"]);
    toggleTreePin("/ws", { root: "/ws/", relPath: "a.md" });
    expect(readTreePins("/ws").map((p) => p.relPath)).toEqual(["A.md", "B/"]);
  });

  it.each([
    ["a renamed note", { type: "rename", root: "/ws", from: "a.md", to: "b.md" } as const, ["b.md", "F/", "F/in.md", "x.md"]],
    [
      "a moved folder carries its own pin and those under it",
      { type: "renameFolder", root: "/ws", from: "F", to: "G/F" } as const,
      ["a.md", "G/F/", "G/F/in.md", "x.md"],
    ],
    ["a deleted folder", { type: "deleteFolder", root: "/ws", folder: "F" } as const, ["a.md", "x.md"]],
    ["a deleted note", { type: "delete", root: "/ws", relPath: "x.md" } as const, ["a.md", "F/", "F/in.md"]],
    ["another root is untouched", { type: "deleteFolder", root: "/other", folder: "F" } as const, ["a.md", "F/", "F/in.md", "x.md"]],
  ])("%s", (_, change, expected) => {
    const pins = ["a.md", "F/", "F/in.md", "x.md"].map((relPath) => ({ root: "/ws", relPath }));
    expect(applyPinChange(pins, change).map((p) => p.relPath)).toEqual(expected);
  });
});

describe("recents", () => {
  it("recording the same document twice does not reorder; the 21st drops the oldest", () => {
    for (let i = 0; i < RECENTS_LIMIT; i++) recordRecent("/ws", { root: "/ws", relPath: `n${i}.md` });
    recordRecent("/ws", { root: "/ws", relPath: "n19.md" }, "Nineteen");
    expect(readRecents("/ws")[0]).toEqual({ root: "/ws", relPath: "n19.md", name: "Nineteen" });
    recordRecent("/ws", { root: "/ws", relPath: "new.md" });
    const list = readRecents("/ws");
    expect(list).toHaveLength(RECENTS_LIMIT);
    expect(list[0].relPath).toBe("new.md");
    expect(list.some((r) => r.relPath === "n0.md")).toBe(false);
  });

  it("reads bare texts as items of the store's root and drops junk", () => {
    localStorage.setItem(recentsKey("/ws"), JSON.stringify(["a.md", 3, { relPath: "" }, { relPath: "b.md", root: "/j", name: "" }]));
    expect(readRecents("/ws")).toEqual([
      { root: "/ws", relPath: "a.md" },
      { root: "/j", relPath: "b.md" },
    ]);
  });

  it("follows renames, folder moves and folder deletions through the fan-out; pins too", async () => {
    recordRecent("/ws", { root: "/ws", relPath: "F/a.md" });
    recordRecent("/ws", { root: "/ws", relPath: "b.md" });
    toggleTreePin("/ws", { root: "/ws", relPath: "F/" });
    await fanOutRename("/ws", "/ws", [{ from: "b.md", to: "c.md" }]);
    await fanOutFolderRename("/ws", "/ws", "F", "G");
    expect(readRecents("/ws").map((r) => r.relPath)).toEqual(["c.md", "G/a.md"]);
    expect(JSON.parse(localStorage.getItem(treePinsKey("/ws"))!)).toEqual([{ root: "/ws", relPath: "G/" }]);
    await fanOutFolderDelete("/ws", "/ws", "G");
    expect(readRecents("/ws").map((r) => r.relPath)).toEqual(["c.md"]);
    expect(readTreePins("/ws")).toEqual([]);
  });
});

describe("links", () => {
  it.each([
    ["example.com/page", "https://example.com/page", "example.com"],
    ["http://www.news.org", "http://www.news.org", "news.org"],
  ])("adds %s", (raw, url, title) => {
    expect(addLink("/ws", raw)).toMatchObject({ url, title });
  });

  it.each(["", "ftp://files.example.com", "javascript:alert(1)"])("refuses %j", (raw) => {
    expect(addLink("/ws", raw)).toBeNull();
    expect(readLinks("/ws")).toEqual([]);
  });

  it("a new link goes first and replaces one of the same address; updating keeps the id", () => {
    const a = addLink("/ws", "a.com", "A")!;
    addLink("/ws", "b.com");
    addLink("/ws", "a.com", "A again");
    expect(readLinks("/ws").map((l) => l.title)).toEqual(["A again", "b.com"]);
    const id = readLinks("/ws")[1].id;
    expect(updateLink("/ws", id, "c.com", "")).toBe(true);
    expect(readLinks("/ws").map((l) => [l.id === id, l.url, l.title])).toEqual([
      [true, "https://c.com", "c.com"],
      [false, "https://a.com", "A again"],
    ]);
    expect(updateLink("/ws", id, "mailto:x")).toBe(false);
    expect(a.id).not.toBe(id);
  });
});
