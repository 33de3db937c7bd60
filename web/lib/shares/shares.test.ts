import { afterEach, describe, expect, it, vi } from "vitest";

import type { WorkspaceApi } from "@/lib/workspace";
import type { SavedDocument } from "@/lib/workspace";
import { fanOutDelete, fanOutFolderDelete, fanOutRename } from "@/lib/workspace";

import { update } from "./shareClient";
import { clearSharedEverywhere, encodeBundle, refreshSharesOfSaved, folderBundleFiles, formatSize, markShared, passwordChoice, readAllShares, readShares, setUnpublishConfirm, sharesKey } from "./index";

vi.mock("./shareClient", async (original) => ({ ...(await original<typeof import("./shareClient")>()), update: vi.fn(async () => ({})) }));

const ROOT = "/home/u/ws";
afterEach(() => localStorage.clear());

describe("password to send", () => {
  it.each([
    ["publish, on, typed", true, "pw", false, false, { send: "pw" }],
    ["publish, on, empty", true, "  ", false, false, { error: "share.err.enterPassword" }],
    ["publish, off", false, "pw", false, false, { send: null }],
    ["update with password, on, empty: kept", true, "", true, true, { keep: true }],
    ["update with password, off: removed", false, "", true, true, { send: null }],
    ["update without password, on, empty", true, "", false, true, { error: "share.err.enterNewPassword" }],
    ["update with password, on, typed", true, "new", true, true, { send: "new" }],
  ])("%s", (_n, on, typed, has, updating, want) => {
    expect(passwordChoice(on, typed, has, updating)).toEqual(want);
  });
});

describe("folder bundle", () => {
  it("is compact JSON with keys in order and kind only for HTML", () => {
    expect(encodeBundle([{ path: "a.md", title: "a", markdown: "x" }, { path: "p.html", title: "p", kind: "html", markdown: "<p>" }])).toBe(
      '{"files":[{"path":"a.md","title":"a","markdown":"x"},{"path":"p.html","title":"p","kind":"html","markdown":"<p>"}]}',
    );
  });

  it("gathers the folder note, notes and HTML below, leaving secret and unreadable notes out", async () => {
    const notes: Record<string, { meta: { extra?: Record<string, unknown> }; body: string }> = {
      "docs.md": { meta: {}, body: "index" },
      "docs/a.md": { meta: {}, body: "A" },
      "docs/s.md": { meta: { extra: { secret: "v1" } }, body: "```orvane-secret```" },
      "docs/broken.md": { meta: {}, body: "" },
      "other.md": { meta: {}, body: "no" },
    };
    const api = {
      listNotes: async () => Object.keys(notes).map((relPath) => ({ relPath, name: relPath, modifiedMs: 1, downloaded: true })),
      listFiles: async () => [
        { relPath: "docs/p.html", kind: "html", modifiedMs: 1 },
        { relPath: "docs/x.pdf", kind: "pdf", modifiedMs: 1 },
      ],
      readNote: async (relPath: string) => {
        if (relPath === "docs/broken.md") throw new Error("unreadable");
        return { relPath, name: relPath.split("/").pop()!.replace(/\.md$/, ""), meta: notes[relPath].meta, markdownBody: notes[relPath].body };
      },
      readFileData: async () => ({ base64: btoa("<p>hi</p>") }),
    } as unknown as WorkspaceApi;
    const files = await folderBundleFiles(api, "docs", { relPath: "docs/a.md", body: "A2" });
    expect(files).toEqual([
      { path: "docs.md", title: "docs", markdown: "index" },
      { path: "a.md", title: "a", markdown: "A2" },
      { path: "p.html", title: "p", kind: "html", markdown: "<p>hi</p>" },
    ]);
  });
});

describe("shares store", () => {
  const share = (id: string) => ({ shareId: id, url: `https://s/${id}`, hasPassword: false, category: null });

  it("follows renames and keeps a declined deletion's record", async () => {
    markShared(ROOT, { root: ROOT, relPath: "a.md" }, share("s1"));
    await fanOutRename(ROOT, ROOT, [{ from: "a.md", to: "b.md" }]);
    expect(readShares(ROOT).map((e) => [e.relPath, e.name])).toEqual([["b.md", "b.md"]]);
    const asked: string[] = [];
    setUnpublishConfirm((key) => (asked.push(key), false));
    await fanOutDelete(ROOT, ROOT, ["b.md"]);
    markShared(ROOT, { root: ROOT, relPath: "f/x.md" }, share("s2"));
    await fanOutFolderDelete(ROOT, ROOT, "f");
    expect(asked).toEqual(["share.deleteUnpublishConfirm", "share.deleteFolderUnpublishConfirm"]);
    expect(readShares(ROOT)).toHaveLength(2);
  });

  it("lists every workspace's shares once per id and clears an id everywhere", () => {
    markShared(ROOT, { root: ROOT, relPath: "a.md" }, share("s1"));
    markShared("/other", { root: "/other", relPath: "a.md" }, share("s1"));
    markShared("/other", { root: "/other", relPath: "c.md" }, share("s3"));
    localStorage.setItem(sharesKey("/bad"), "{oops");
    expect(readAllShares().map((e) => [e.shareId, e.workspaceRoot]).sort()).toEqual([
      ["s1", expect.any(String)],
      ["s3", "/other"],
    ]);
    clearSharedEverywhere("s1");
    expect(readAllShares().map((e) => e.shareId)).toEqual(["s3"]);
  });

  it.each([
    [512, "512 B"],
    [1536, "1.5 KB"],
    [5 * 1024 * 1024, "5.0 MB"],
  ])("size %d reads %s", (n, want) => expect(formatSize(n)).toBe(want));
});

describe("refresh after a save", () => {
  const entry = (relPath: string, kind?: "html") => ({ root: ROOT, relPath, shareId: `id-${relPath}`, url: "", hasPassword: false, category: null, ...(kind ? { kind } : {}) });

  it.each([
    ["a note's share takes the saved body", { relPath: "a.md", body: "new", meta: { title: "a" } }, [{ id: "id-a.md", kind: "markdown", markdown: "new" }]],
    ["an HTML file's share takes its text", { relPath: "p.html", body: "<p>x</p>" }, [{ id: "id-p.html", kind: "html", markdown: "<p>x</p>" }]],
    ["a blank body sends nothing", { relPath: "a.md", body: "  ", meta: { title: "a" } }, []],
    ["a note that became secret is not updated", { relPath: "a.md", body: "```orvane-secret```", meta: { title: "a", extra: { secret: "v1" } } }, []],
    ["another root's document sends nothing", { relPath: "a.md", body: "x", root: "/elsewhere" }, []],
  ])("%s", async (_n, doc, calls) => {
    vi.mocked(update).mockClear();
    await refreshSharesOfSaved({ root: ROOT, ...doc } as SavedDocument, [entry("a.md"), entry("p.html", "html")]);
    expect(vi.mocked(update).mock.calls.map(([input]) => input)).toEqual(calls);
  });
});
