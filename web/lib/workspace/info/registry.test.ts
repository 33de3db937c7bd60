import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  FOLDER_REGISTRY_KEY,
  addedFolders,
  addedFoldersKey,
  isSharedFolder,
  maintainFolderRegistry,
  readRegistry,
  registryLookup,
  workspaceFolders,
} from "./registry";

const s = () => localStorage;
const list = (main: string) => JSON.parse(localStorage.getItem(addedFoldersKey(main)) ?? "null");

beforeEach(() => localStorage.clear());

describe("registry lookup", () => {
  it("creates and stores an entry once; case is kept, trailing separators and Unicode form are not", () => {
    const a = registryLookup(s(), "/home/u/Notes");
    expect(readRegistry(s()).folders["/home/u/Notes"]).toEqual(a);
    expect(registryLookup(s(), "/home/u/Notes/")).toEqual(a);
    expect(registryLookup(s(), "/home/u/Cafe\u0301").folderId).toBe(registryLookup(s(), "/home/u/Caf\u00e9").folderId);
    expect(registryLookup(s(), "/home/u/notes").folderId).not.toBe(a.folderId);
    expect(JSON.parse(localStorage.getItem(FOLDER_REGISTRY_KEY)!).version).toBe(1);
  });

  it("uses the fm- form where no UUID source exists", () => {
    vi.stubGlobal("crypto", {});
    try {
      expect(registryLookup(s(), "/a").folderId).toMatch(/^fm-[0-9a-z]+$/);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("registry maintenance", () => {
  it("registers the candidates and cleans every added-folder list", () => {
    localStorage.setItem(FOLDER_REGISTRY_KEY, JSON.stringify({ version: 1, folders: { "/p/code": { folderId: "reg-code", root: "/p/code/" } } }));
    localStorage.setItem(
      addedFoldersKey("/w"),
      JSON.stringify([
        "junk",
        { root: "" },
        { root: "/w/" },
        { root: "/p/code", name: "Code", folderId: "stale" },
        { root: "/p/code//", name: "again" },
        { root: "/p/docs", folderId: "own-docs" },
        { root: "/p/new" },
      ]),
    );
    maintainFolderRegistry(s(), ["/open", "/open/", ""]);
    const reg = readRegistry(s()).folders;
    expect(Object.keys(reg).sort()).toEqual(["/open", "/p/code", "/p/docs", "/p/new", "/w"]);
    expect(reg["/p/code"]).toEqual({ folderId: "reg-code", root: "/p/code" });
    expect(reg["/p/docs"].folderId).toBe("own-docs");
    expect(list("/w")).toEqual([
      { root: "/p/code", name: "Code", folderId: "reg-code" },
      { root: "/p/docs", name: "docs", folderId: "own-docs" },
      { root: "/p/new", name: "new", folderId: reg["/p/new"].folderId },
    ]);
  });

  it("stores nothing when nothing changed", () => {
    maintainFolderRegistry(s(), ["/w"]);
    localStorage.setItem(addedFoldersKey("/w"), JSON.stringify([{ root: "/a", name: "a", folderId: registryLookup(s(), "/a").folderId }]));
    maintainFolderRegistry(s(), ["/w"]);
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    try {
      maintainFolderRegistry(s(), ["/w"]);
      expect(setItem).not.toHaveBeenCalled();
    } finally {
      setItem.mockRestore();
    }
  });
});

describe("shared folders and the folder list", () => {
  beforeEach(() => {
    localStorage.setItem(addedFoldersKey("/w1"), JSON.stringify([{ root: "/lib", name: "Library" }, { root: "/only1" }]));
    localStorage.setItem(addedFoldersKey("/w2"), JSON.stringify([{ root: "/lib/" }]));
  });

  it.each([
    ["/lib", [], true],
    ["/only1", [], false],
    ["/only1", ["/only1"], true],
    ["/w1", [], false],
    ["/Lib", [], false],
  ])("%s shared (other roots %j): %s", (folder, roots, expected) => {
    expect(isSharedFolder(s(), "/w1", folder, roots)).toBe(expected);
  });

  it("lists the main folder first, then the added folders with names and ids", () => {
    const folders = workspaceFolders(s(), "/w1");
    expect(folders.map(({ root, name, shared }) => ({ root, name, shared }))).toEqual([
      { root: "/w1", name: "w1", shared: false },
      { root: "/lib", name: "Library", shared: true },
      { root: "/only1", name: "only1", shared: false },
    ]);
    expect(folders[1].folderId).toBe(registryLookup(s(), "/lib").folderId);
    expect(addedFolders(s(), "/w2")[0].folderId).toBe(folders[1].folderId);
  });
});
