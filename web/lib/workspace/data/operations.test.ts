// The change operations: which cached entries each one invalidates or patches, and the rules of
// note saves, renames, imports, link files and moves between folders.
import { QueryClient, type QueryKey } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { workspaceKeys as keys } from "./keys";
import { buildLinkIndex, type LinkIndex, textHash } from "../linkIndex";
import { onFileWrite, registerTrackedFileKind } from "./fileWrites";
import * as ops from "./operations";
import { readPendingChanges } from "./pendingChanges";
import { lastSelfWrite, markSelfWrite } from "./selfWrite";
import { fake } from "./testing";
import { registerNoteSeal } from "./seal";
import { SECRET_SEAL } from "@/lib/secret";

vi.mock("../api", async () => (await import("./testing")).fakeApiModule());

// secret notes are sealed once their feature registers its seal, as it does in the window
registerNoteSeal(SECRET_SEAL);

const A = "/ws/a";
const B = "/ws/b";

// a feature's tracked kind of files, as a feature registers it
const MAP_KIND = { kind: "mindmap", matches: (relPath: string) => /\.xmind$/i.test(relPath) };
registerTrackedFileKind(MAP_KIND);

/** Every key the cache can hold, for both roots. */
/** A dropped file (jsdom's File cannot give its bytes). */
const dropped = (name: string, bytes: Uint8Array | string = name) => ({
  name,
  arrayBuffer: async () => (typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes).buffer as ArrayBuffer,
});

const seeded: Record<string, QueryKey> = {
  "notes list A": keys.noteList(A),
  "notes list B": keys.noteList(B),
  "note A x.md": keys.note(A, "x.md"),
  "index A": keys.linkIndex(A),
  "index B": keys.linkIndex(B),
  "files list A": keys.fileList(A),
  "files list B": keys.fileList(B),
  "data A f.png": keys.fileData(A, "f.png"),
  "data A other.png": keys.fileData(A, "other.png"),
  "data B f.png": keys.fileData(B, "f.png"),
  "folders A": keys.folderList(A),
  "folders B": keys.folderList(B),
  "kind A": keys.workspaceKind(A),
  "preview A f.png": keys.previewUrl(A, "f.png"),
};

function seed(qc: QueryClient) {
  for (const key of Object.values(seeded)) qc.setQueryData(key, []);
}

function invalidated(qc: QueryClient): string[] {
  return Object.entries(seeded)
    .filter(([, key]) => qc.getQueryState(key)?.isInvalidated)
    .map(([name]) => name)
    .sort();
}

const LISTINGS = ["notes list A", "notes list B", "index A", "folders A", "folders B"];
const FILE_LISTINGS = ["files list A", "files list B", "folders A", "folders B"];

let qc: QueryClient;
beforeEach(() => {
  fake.reset();
  localStorage.clear();
  markSelfWrite(0);
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  fake.addNote(A, "x.md", "body");
  fake.addFile(A, "f.png", "AAAA");
  fake.addFile(A, "d/g.txt", "AAAA");
});

describe("invalidations of the change operations", () => {
  const rows: Array<[string, (qc: QueryClient) => Promise<unknown>, string[], boolean]> = [
    ["create note", (qc) => ops.createNote(qc, A, {}), LISTINGS, true],
    ["delete note", (qc) => ops.deleteNote(qc, A, "x.md"), LISTINGS, true],
    ["rename note", (qc) => ops.renameNote(qc, A, { from: "x.md", to: "y.md" }), LISTINGS, true],
    ["download placeholder", (qc) => ops.downloadNote(qc, A, "x.md"), LISTINGS, true],
    ["reveal", (qc) => ops.revealPath(qc, A, "x.md"), [], false],
    ["open externally", (qc) => ops.openExternal(qc, A, "x.md"), [], false],
    ["write file", (qc) => ops.writeFile(qc, A, { relPath: "f.png", base64: "AAAA" }), [...FILE_LISTINGS, "data A f.png"], false],
    ["write file of another root", (qc) => ops.writeFileOfRoot(qc, { root: B, relPath: "f.png", base64: "AAAA" }), ["data B f.png"], false],
    ["write text file", (qc) => ops.writeTextFile(qc, A, { relPath: "f.png", content: "x" }), [...FILE_LISTINGS, "data A f.png"], false],
    ["delete file", (qc) => ops.deleteFile(qc, A, "f.png"), FILE_LISTINGS, false],
    ["rename file", (qc) => ops.renameFile(qc, A, { from: "f.png", to: "h.png" }), FILE_LISTINGS, false],
    ["create link file", (qc) => ops.createLinkFile(qc, A, { url: "example.com" }), FILE_LISTINGS, false],
    ["create a file under a free name", (qc) => ops.createFileUnderFreeName(qc, A, { base64: "AAAA", stem: "Plan", ext: "xmind", fallback: "mindmap" }), FILE_LISTINGS, false],
    [
      "import files",
      (qc) => ops.importFiles(qc, A, { files: [dropped("p.png")] }),
      [...FILE_LISTINGS, "notes list A", "notes list B", "index A"],
      false,
    ],
    ...(["createFolder", "deleteFolder"] as const).map((op): [string, (qc: QueryClient) => Promise<unknown>, string[], boolean] => [
      op,
      (qc) => ops[op](qc, A, "d"),
      [...LISTINGS, "files list A", "files list B"],
      true,
    ]),
    ["renameFolder", (qc) => ops.renameFolder(qc, A, { from: "d", to: "e" }), [...LISTINGS, "files list A", "files list B"], true],
    [
      "move across folders",
      (qc) => ops.moveAcrossFolders(qc, { sourceRoot: A, destRoot: B, sources: [{ key: "f.png", isFile: true }], destFolderKey: "" }),
      ["notes list A", "notes list B", "files list A", "files list B", "folders A", "folders B", "index A", "index B"],
      false,
    ],
  ];

  it.each(rows)("%s", async (_name, run, expected, marksSelfWrite) => {
    seed(qc);
    await run(qc);
    expect(invalidated(qc)).toEqual([...new Set(expected)].sort());
    expect(lastSelfWrite() > 0).toBe(marksSelfWrite);
  });

  it("errors of the API reach the caller unchanged and invalidate nothing", async () => {
    seed(qc);
    fake.failures.set("deleteFile", "file not found: f.png");
    await expect(ops.deleteFile(qc, A, "f.png")).rejects.toThrow(/^file not found: f.png$/);
    expect(invalidated(qc)).toEqual([]);
  });
});

describe("note save", () => {
  const note = (body: string, title = "x") => ({ relPath: "x.md", meta: fake.meta(title), markdownBody: body, blocks: null });

  it("marks the self-write before and after the write, patches list and document, records a pending change", async () => {
    let markedBefore = -1;
    fake.gate = (op) => {
      if (op === "saveNote") markedBefore = lastSelfWrite();
    };
    vi.useFakeTimers({ now: 10_000 });
    try {
      qc.setQueryData(keys.noteList(A), [
        { relPath: "y.md", name: "y", modifiedMs: 5, downloaded: true },
        { relPath: "x.md", name: "x", modifiedMs: 1, downloaded: true },
      ]);
      qc.setQueryData(keys.note(A, "x.md"), note("old"), { updatedAt: 123 });
      const saving = ops.saveNote(qc, A, note("new"));
      vi.setSystemTime(10_050);
      await saving;
      expect(markedBefore).toBe(10_000);
      expect(lastSelfWrite()).toBe(10_050);
    } finally {
      vi.useRealTimers();
    }
    expect(qc.getQueryData<{ relPath: string; modifiedMs: number }[]>(keys.noteList(A))!.map((e) => [e.relPath, e.modifiedMs])).toEqual([
      ["x.md", 10_050],
      ["y.md", 5],
    ]);
    expect(qc.getQueryData(keys.note(A, "x.md"))).toMatchObject({ name: "x", markdownBody: "new" });
    expect(qc.getQueryState(keys.note(A, "x.md"))!.dataUpdatedAt).toBe(123);
    expect(readPendingChanges(A)).toEqual([{ kind: "note", op: "update", root: A, relPath: "x.md", title: "x" }]);
  });

  it("patches the cached link index in place, rebuilding the backlinks of the saved note", async () => {
    fake.addNote(A, "y.md", "");
    fake.addNote(A, "z.md", "");
    fake.addNote(A, "w.md", "[[x]]");
    qc.setQueryData<LinkIndex>(
      keys.linkIndex(A),
      buildLinkIndex([
        { relPath: "x.md", name: "x", modifiedMs: 1, downloaded: true, text: "---\ntitle: x\n---\n\n[[y]] [[x]]" },
        { relPath: "y.md", name: "y", modifiedMs: 1, downloaded: true, text: "" },
        { relPath: "z.md", name: "z", modifiedMs: 1, downloaded: true, text: "" },
        { relPath: "w.md", name: "w", modifiedMs: 1, downloaded: true, text: "[[x]]" },
      ]),
    );
    await ops.saveNote(qc, A, note("[[z]] [[x]] [[nowhere]]"));
    const index = qc.getQueryData<LinkIndex>(keys.linkIndex(A))!;
    expect(qc.getQueryState(keys.linkIndex(A))!.isInvalidated).toBe(false);
    expect([index.notes["x.md"].textLength, index.notes["x.md"].textHash]).toEqual(["[[z]] [[x]] [[nowhere]]".length, textHash("[[z]] [[x]] [[nowhere]]")]);
    expect(index.notes["x.md"].outgoing.map((l) => l.relPath)).toEqual(["z.md", "x.md", null]);
    expect(index.backlinks).toEqual({ "z.md": ["x.md"], "x.md": ["w.md"] });

    // A changed title cannot be patched: the index is rebuilt instead.
    await ops.saveNote(qc, A, note("", "Renamed"));
    expect(qc.getQueryState(keys.linkIndex(A))!.isInvalidated).toBe(true);
  });

  it("with another body for the cache (a secret note's), keeps the document entry out of it", async () => {
    qc.setQueryData(keys.note(A, "x.md"), note("old"));
    await ops.saveNote(qc, A, note("cipher"), { body: "" });
    expect(qc.getQueryData(keys.note(A, "x.md"))).toMatchObject({ markdownBody: "old" });
  });

  it("refuses a note marked secret whose body holds no valid envelope, and writes nothing", async () => {
    const secret = (body: string) => ({ ...note(body), meta: fake.meta("x", { secret: "v1" }) });
    const env = (json: string) => `> 🔒 notice\n\n\`\`\`orvane-secret\n${json}\n\`\`\`\n`;
    for (const body of ["plain text", env("{not json"), env('{"v":2,"kdf":{},"password":{},"data":{}}'), env('{"v":1,"kdf":{},"password":{}}')]) {
      await expect(ops.saveNote(qc, A, secret(body))).rejects.toThrow("A secret note cannot be saved through the generic save path.");
    }
    expect(fake.count("saveNote")).toBe(0);
    await ops.saveNote(qc, A, secret(env('{"v":1,"kdf":{},"password":{},"data":{}}')));
    expect(fake.count("saveNote")).toBe(1);
  });
});

describe("note rename", () => {
  const list = [{ relPath: "x.md", name: "x", modifiedMs: 1, downloaded: true }];

  it("shows the new name before the call and restores the list when the call fails", async () => {
    qc.setQueryData(keys.noteList(A), list);
    let during: unknown;
    fake.gate = (op) => {
      if (op === "renameNote") during = qc.getQueryData(keys.noteList(A));
    };
    fake.failures.set("renameNote", "target already exists: d/y.md");
    await expect(ops.renameNote(qc, A, { from: "x.md", to: "d/y.md" })).rejects.toThrow(/^target already exists: d\/y.md$/);
    expect(during).toEqual([{ ...list[0], relPath: "d/y.md", name: "y" }]);
    expect(qc.getQueryData(keys.noteList(A))).toEqual(list);
  });
});

describe("import files", () => {
  const names = (...n: string[]) => n.map((name) => dropped(name));

  it.each([
    ["the next free number of the series", [], ["photo.png", "photo 2.png"], names("photo.png"), undefined, ["photo 3.png"]],
    ["a note of the same name is not overwritten", ["Report.md"], [], names("Report.md"), undefined, ["Report 2.md"]],
    ["a note under the target folder counts too", ["d/Plan.md"], [], names("Plan.md"), "d.md", ["d/Plan 2.md"]],
    ["two files of one drop do not collide", [], [], names("a.txt", "a.txt"), "d/", ["d/a.txt", "d/a 2.txt"]],
    ["names are cleaned, an empty one is 'file'", [], [], names('a:b*?"c.txt', "???.png"), undefined, ["abc.txt", "file.png"]],
  ])("%s", async (_n, notes, files, dropped, destDir, expected) => {
    for (const n of notes) fake.addNote(A, n);
    for (const f of files) fake.addFile(A, f);
    expect(await ops.importFiles(qc, A, { files: dropped, destDir })).toEqual(expected);
    expect(fake.root(A).notes.size).toBe(1 + notes.length);
    for (const p of expected) expect(fake.root(A).files.has(p)).toBe(true);
  });

  it("writes the bytes as Base64 and records a pending creation per file (mind maps as such)", async () => {
    await ops.importFiles(qc, A, { files: [dropped("m.xmind", new Uint8Array([1, 2, 3])), dropped("t.txt")] });
    expect(fake.root(A).files.get("m.xmind")).toBe("AQID");
    expect(readPendingChanges(A).map((c) => [c.kind, c.op, c.relPath])).toEqual([
      ["file", "create", "t.txt"],
      ["mindmap", "create", "m.xmind"],
    ]);
  });
});

describe("file writes", () => {
  it("a tracked file's write records its sheet under its kind and tells that kind's listeners", async () => {
    const heard: unknown[] = [];
    const off = onFileWrite("mindmap", (w) => heard.push(w));
    const offBroken = onFileWrite("mindmap", () => {
      throw new Error("listener fault");
    });
    const offOther = onFileWrite("other-kind", (w) => heard.push(["other", w]));
    const offSecond = registerTrackedFileKind({ kind: "second", matches: (p) => p.endsWith(".xmind") || p.endsWith(".png") });
    await ops.writeFile(qc, A, { relPath: "m.xmind", base64: "AAAA", sheet: { id: "s1", title: "Sheet" } });
    offSecond();
    await ops.writeFile(qc, A, { relPath: "f.png", base64: "AAAA" });
    [off, offBroken, offOther].forEach((o) => o());
    await ops.writeFile(qc, A, { relPath: "n.xmind", base64: "AAAA" });
    expect(heard).toEqual([{ root: A, relPath: "m.xmind", base64: "AAAA", sheet: { id: "s1", title: "Sheet" } }]);
    expect(readPendingChanges(A)).toEqual([
      { kind: "mindmap", op: "update", root: A, relPath: "n.xmind", title: "n.xmind" },
      { kind: "mindmap", op: "update", root: A, relPath: "m.xmind", title: "m.xmind", sheetId: "s1", sheetTitle: "Sheet" },
    ]);
  });

  it.each([
    ["www.example.com/page", undefined, "https://www.example.com/page", "example.com", "example.com.lnk"],
    ["  http://a.org  ", " My: link ", "http://a.org", "My: link", "d/My link.lnk"],
  ])("a link file for %j", async (url, title, storedUrl, storedTitle, path) => {
    expect(await ops.createLinkFile(qc, A, { url, title, destDir: title ? "d.md" : undefined })).toBe(path);
    expect(atob(fake.root(A).files.get(path)!)).toBe(`{\n  "url": "${storedUrl}",\n  "title": "${storedTitle}"\n}\n`);
  });

  it("a link file takes the next free name and refuses anything but http(s)", async () => {
    fake.addFile(A, "example.com.lnk");
    expect(await ops.createLinkFile(qc, A, { url: "example.com" })).toBe("example.com 2.lnk");
    for (const bad of ["ftp://example.com", "javascript://x", "http://"]) {
      await expect(ops.createLinkFile(qc, A, { url: bad })).rejects.toThrow("유효한 http(s) URL이 아닙니다.");
    }
  });

  it("a file is created under the next free name of its stem, with its fallback for an empty one", async () => {
    fake.addFile(A, "d/mindmap.xmind");
    expect(await ops.createFileUnderFreeName(qc, A, { base64: "AAAA", stem: " / ", ext: "xmind", fallback: "mindmap", destDir: "d" })).toBe("d/mindmap 2.xmind");
    expect(readPendingChanges(A)[0]).toMatchObject({ kind: "mindmap", op: "create", relPath: "d/mindmap 2.xmind" });
    expect(ops.freeFilePath("d.md", "Plan", "txt", "file", ["d/Plan.txt", "d/Plan 2.txt"])).toBe("d/Plan 3.txt");
  });
});

describe("move across folders", () => {
  beforeEach(() => {
    fake.addNote(A, "P.md", "page");
    fake.addNote(A, "P/child.md", "child");
    fake.addFile(A, "P/img.png", "AAAA");
    fake.addNote(A, "P/sub.md", "sub");
  });

  it("moves a page with its sub-pages and files once, notes first, then removes the sources", async () => {
    const moves = await ops.moveAcrossFolders(qc, {
      sourceRoot: A,
      destRoot: B,
      sources: [
        { key: "P", isFile: false },
        { key: "P/sub", isFile: false },
        { key: "f.png", isFile: true },
      ],
      destFolderKey: "in",
    });
    expect(moves).toEqual([
      { from: "P.md", to: "in/P.md" },
      { from: "P/child.md", to: "in/P/child.md" },
      { from: "P/sub.md", to: "in/P/sub.md" },
      { from: "P/img.png", to: "in/P/img.png" },
      { from: "f.png", to: "in/f.png" },
    ]);
    expect([...fake.root(B).notes.keys()].sort()).toEqual(["in/P.md", "in/P/child.md", "in/P/sub.md"]);
    expect(fake.root(B).notes.get("in/P/child.md")).toMatchObject({ markdownBody: "child", blocks: [] });
    expect([...fake.root(A).notes.keys()]).toEqual(["x.md"]);
    expect([...fake.root(A).files.keys()]).toEqual(["d/g.txt"]);
  });

  it.each([
    ["destinations collide", () => fake.addFile(A, "Q/P/img.png"), ["P", "Q/P"], "cross-folder move: destinations collide"],
    ["a destination exists", () => fake.addNote(B, "P/child.md"), ["P"], "cross-folder move: destination already exists"],
  ])("refuses when %s before writing anything", async (_n, arrange, keysToMove, message) => {
    arrange();
    const sources = keysToMove.map((key) => ({ key, isFile: false }));
    const writesBefore = fake.calls.length;
    await expect(ops.moveAcrossFolders(qc, { sourceRoot: A, destRoot: B, sources, destFolderKey: "" })).rejects.toThrow(message);
    expect(fake.calls.slice(writesBefore).filter((c) => !c.op.startsWith("list"))).toEqual([]);
  });

  it("removes the copies made when a copy fails, and keeps the sources", async () => {
    fake.failures.set("readFileData", "file not found: P/img.png");
    await expect(
      ops.moveAcrossFolders(qc, { sourceRoot: A, destRoot: B, sources: [{ key: "P", isFile: false }], destFolderKey: "" }),
    ).rejects.toThrow("file not found: P/img.png");
    expect(fake.root(B).notes.size).toBe(0);
    expect(fake.root(A).notes.has("P/child.md")).toBe(true);
  });
});
