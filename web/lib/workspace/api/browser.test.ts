// Browser storage in jsdom: the notes map in local storage. jsdom has no IndexedDB, which shows
// the file side's behaviour without one; the file records themselves are tested in Chromium.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { browserWorkspaceApi, clearNotesCache, notesKey } from "./browser";

beforeEach(() => {
  localStorage.clear();
  clearNotesCache();
});

afterEach(() => vi.restoreAllMocks());

const put = (root: string, paths: string[]) =>
  localStorage.setItem(
    notesKey(root),
    JSON.stringify(Object.fromEntries(paths.map((p, i) => [p, { markdown: `# ${p}\n`, sidecar: "", modifiedMs: i + 1 }]))),
  );

describe("browser notes", () => {
  it("keeps one map per root, the empty root under default", async () => {
    await browserWorkspaceApi("").createNote("A");
    await browserWorkspaceApi("/w").createNote("B");
    expect(Object.keys(JSON.parse(localStorage.getItem("orvane:webworkspace:default")!))).toEqual(["A.md"]);
    expect(Object.keys(JSON.parse(localStorage.getItem("orvane:webworkspace:/w")!))).toEqual(["B.md"]);
  });

  it("creates past any number of taken names", async () => {
    put("r", ["Untitled.md", ...Array.from({ length: 59 }, (_, i) => `Untitled ${i + 2}.md`)]);
    const entry = await browserWorkspaceApi("r").createNote("Untitled");
    expect(entry).toEqual({ relPath: "Untitled 61.md", name: "Untitled 61", modifiedMs: expect.any(Number), downloaded: true });
    expect((await browserWorkspaceApi("r").readNote("Untitled 61.md")).meta.title).toBe("Untitled 61");
  });

  it.each(["not json", "[1,2]", "null", '"text"'])("reads the unparsable stored text %j as an empty map", async (text) => {
    localStorage.setItem(notesKey("r"), text);
    expect(await browserWorkspaceApi("r").listNotes()).toEqual([]);
  });

  it("lists newest first and drops its cached copy on another tab's storage event", async () => {
    put("r", ["a.md", "b.md"]);
    const api = browserWorkspaceApi("r");
    expect((await api.listNotes()).map((n) => [n.relPath, n.name])).toEqual([
      ["b.md", "b"],
      ["a.md", "a"],
    ]);
    put("r", ["c.md"]);
    expect((await api.listNotes()).map((n) => n.relPath)).toEqual(["b.md", "a.md"]);
    window.dispatchEvent(new StorageEvent("storage", { key: notesKey("other") }));
    expect((await api.listNotes()).map((n) => n.relPath)).toEqual(["b.md", "a.md"]);
    window.dispatchEvent(new StorageEvent("storage", { key: notesKey("r") }));
    expect((await api.listNotes()).map((n) => n.relPath)).toEqual(["c.md"]);
  });

  it("refuses a note rename onto a taken path; a missing source does nothing", async () => {
    put("r", ["a.md", "b.md"]);
    const api = browserWorkspaceApi("r");
    await expect(api.renameNote("a.md", "b.md")).rejects.toThrow(new Error("target already exists: b.md"));
    await api.renameNote("missing.md", "c.md");
    await api.renameNote("a.md", "d/a.md");
    expect((await api.listNotes()).map((n) => n.relPath).sort()).toEqual(["b.md", "d/a.md"]);
  });

  it("refuses a folder rename that would land on a note and changes nothing", async () => {
    put("r", ["A/x.md", "A/y.md", "B/x.md"]);
    const before = localStorage.getItem(notesKey("r"));
    await expect(browserWorkspaceApi("r").renameFolder("A", "B")).rejects.toThrow(new Error("target already exists: B/x.md"));
    expect(localStorage.getItem(notesKey("r"))).toBe(before);
  });

  it("moves and deletes folders of notes by prefix only", async () => {
    put("r", ["A/x.md", "A/sub/y.md", "AB/z.md", "A.md"]);
    const api = browserWorkspaceApi("r");
    await api.renameFolder("A", "C");
    expect((await api.listNotes()).map((n) => n.relPath).sort()).toEqual(["A.md", "AB/z.md", "C/sub/y.md", "C/x.md"]);
    await api.deleteFolder("C");
    expect((await api.listNotes()).map((n) => n.relPath).sort()).toEqual(["A.md", "AB/z.md"]);
  });

  it("lets a full storage's error reach the caller and keeps the cached map", async () => {
    put("r", ["a.md"]);
    const api = browserWorkspaceApi("r");
    await api.listNotes();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    await expect(api.createNote("New")).rejects.toThrow("quota");
    expect((await api.listNotes()).map((n) => n.relPath)).toEqual(["a.md"]);
  });
});

describe("browser files without IndexedDB", () => {
  it("writes nothing, lists nothing and reads nothing", async () => {
    expect(typeof indexedDB).toBe("undefined");
    const api = browserWorkspaceApi("r");
    await api.writeTextFile("a.txt", "x");
    await api.renameFile("a.txt", "b.txt");
    await api.deleteFile("a.txt");
    expect(await api.listFiles()).toEqual([]);
    await expect(api.readFileData("a.txt")).rejects.toThrow(new Error("file not found: a.txt"));
  });
});
