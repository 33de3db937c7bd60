// What every workspace back end must do alike: named checks over a WorkspaceApi, free of any test
// framework so that they run in Node against the bridge, in a browser page against its own
// storage and in the desktop's web view against the real back end. Each check gets an API over
// a fresh, empty root and throws on the first thing that is wrong.
import { base64ToText, bytesToBase64 } from "./base64";
import type { FileEntry, WorkspaceApi } from "./types";
import { openExternalDesktopOnly, revealDesktopOnly } from "./desktopOnly";

export type ContractBackend = "desktop" | "bridge" | "browser";

export interface ContractEnv {
  backend: ContractBackend;
}

export interface ContractCheck {
  name: string;
  run(api: WorkspaceApi, env: ContractEnv): Promise<void>;
}

export interface ContractResult {
  name: string;
  ok: boolean;
  error?: string;
}

// ---- assertions ----

class ContractFailure extends Error {}

function fail(message: string): never {
  throw new ContractFailure(message);
}

function show(value: unknown): string {
  return JSON.stringify(value);
}

function sameValue(actual: unknown, expected: unknown): boolean {
  return show(sortKeys(actual)) === show(sortKeys(expected));
}

function sortKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (value && typeof value === "object") {
    return Object.fromEntries(
      Object.keys(value)
        .sort()
        .map((k) => [k, sortKeys((value as Record<string, unknown>)[k])]),
    );
  }
  return value;
}

function equal(actual: unknown, expected: unknown, what: string): void {
  if (!sameValue(actual, expected)) fail(`${what}: expected ${show(expected)}, got ${show(actual)}`);
}

function check(condition: boolean, what: string): void {
  if (!condition) fail(what);
}

/** The rejection's message; fails when the promise fulfils. */
async function rejection(promise: Promise<unknown>, what: string): Promise<string> {
  try {
    await promise;
  } catch (error) {
    check(error instanceof Error, `${what}: rejected with a non-Error ${show(error)}`);
    return (error as Error).message;
  }
  fail(`${what}: did not fail`);
}

/**
 * Expects a rejection with `text`; from the bridge the same text may come as the bridge's
 * answer, "bridge <status>: <text>".
 */
async function rejectsWith(promise: Promise<unknown>, text: string, env: ContractEnv, what: string): Promise<void> {
  const message = await rejection(promise, what);
  const ok = message === text || (env.backend === "bridge" && /^bridge \d{3}: /.test(message) && message.slice(12) === text);
  check(ok, `${what}: expected the error "${text}", got "${message}"`);
}

async function noteBody(api: WorkspaceApi, relPath: string): Promise<string> {
  return (await api.readNote(relPath)).markdownBody;
}

async function fileText(api: WorkspaceApi, relPath: string): Promise<string> {
  return base64ToText((await api.readFileData(relPath)).base64);
}

async function notePaths(api: WorkspaceApi): Promise<string[]> {
  return (await api.listNotes()).map((n) => n.relPath).sort();
}

async function writeNote(api: WorkspaceApi, relPath: string, body: string, blocks: unknown[] | null = null) {
  const title = relPath.slice(relPath.lastIndexOf("/") + 1).replace(/\.md$/, "");
  await api.saveNote({ relPath, meta: { title }, markdownBody: body, blocks });
}

/** Bytes 0, 1, …, 255, 0, 1, … of the given length. */
function byteRun(length: number): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => i % 256);
}

// ---- the checks ----

export const WORKSPACE_CONTRACT: ContractCheck[] = [
  {
    name: "a note is created, read, saved with its blocks, listed, scanned and deleted",
    async run(api, env) {
      const before = Date.now();
      const entry = await api.createNote("  Plan: Q1  ");
      equal({ ...entry, modifiedMs: 0 }, { relPath: "Plan Q1.md", name: "Plan Q1", modifiedMs: 0, downloaded: true }, "created entry");
      check(entry.modifiedMs >= before - 1000 && entry.modifiedMs <= Date.now() + 1000, "the created entry is stamped now");

      const fresh = await api.readNote("Plan Q1.md");
      equal([fresh.name, fresh.meta.title, fresh.markdownBody, fresh.blocks], ["Plan Q1", "Plan Q1", "", null], "a new note (no blocks yet)");
      check(/^[0-9a-f-]{36}$/.test(fresh.meta.id), `a new note has an id, got ${fresh.meta.id}`);

      const body = "# Plan\n\nÜnïcode 한글 日本語 🎉\n\n- one\n- two\n";
      const blocks = [
        { type: "heading", text: "Plan" },
        { type: "list", items: ["one", "two"] },
      ];
      const updated = new Date().toISOString();
      await api.saveNote({
        relPath: "Plan Q1.md",
        meta: { ...fresh.meta, updated, extra: { tags: ["work", "q1"], status: "draft" } },
        markdownBody: body,
        blocks,
      });
      const saved = await api.readNote("Plan Q1.md");
      equal(saved.markdownBody, body, "the saved body");
      equal(saved.blocks, blocks, "the saved blocks");
      equal(
        [saved.meta.id, saved.meta.title, saved.meta.created, saved.meta.updated, saved.meta.extra],
        [fresh.meta.id, "Plan Q1", fresh.meta.created, updated, { tags: ["work", "q1"], status: "draft" }],
        "the saved front matter",
      );

      const listed = await api.listNotes();
      equal(
        listed.map((n) => [n.relPath, n.name, n.downloaded]),
        [["Plan Q1.md", "Plan Q1", true]],
        "the note list",
      );
      const scanned = await api.scan();
      equal(
        scanned.map((n) => n.relPath),
        ["Plan Q1.md"],
        "the scan",
      );
      check(scanned[0].text.startsWith("---\n") && scanned[0].text.endsWith(body), "the scan carries the whole note text");
      if (api.scanNaming) {
        // the narrowed scan: the note's own entry for a name in another case and Unicode form, or percent-encoded; none for another
        equal(await api.scanNaming(["한글".normalize("NFD"), "other"]), scanned, "the scan narrowed to a name in the note");
        equal(await api.scanNaming(["nowhere"]), [], "a name that is in no note");
        equal(await api.scanNaming(["ÜNÏCODE"]), scanned, "the scan narrowed to a name in another case");
      }

      await api.deleteNote("Plan Q1.md");
      equal(await notePaths(api), [], "notes after the deletion");
      await rejection(api.readNote("Plan Q1.md"), "reading a deleted note");
      if (env.backend === "browser") await rejectsWith(api.readNote("Plan Q1.md"), "note not found: Plan Q1.md", env, "reading a deleted note");
    },
  },
  {
    name: "creating Untitled again and again numbers the new notes",
    async run(api) {
      const made = [];
      for (const title of ["Untitled", "Untitled", "Untitled", "   ", "Untitled"]) made.push((await api.createNote(title)).relPath);
      equal(made, ["Untitled.md", "Untitled 2.md", "Untitled 3.md", "Untitled 4.md", "Untitled 5.md"], "the created paths");
      const titles = await Promise.all(made.map(async (p) => (await api.readNote(p)).meta.title));
      equal(titles, ["Untitled", "Untitled 2", "Untitled 3", "Untitled 4", "Untitled 5"], "the titles written into them");
      await api.deleteNote("Untitled 2.md");
      equal((await api.createNote("Untitled")).relPath, "Untitled 2.md", "a freed name is taken again");
    },
  },
  {
    name: "the fiftieth taken name ends the series on disk; browser storage goes on",
    async run(api, env) {
      for (let n = 1; n <= 50; n++) await writeNote(api, n === 1 ? "Untitled.md" : `Untitled ${n}.md`, `note ${n}\n`);
      const attempt = api.createNote("Untitled");
      if (env.backend === "browser") {
        equal((await attempt).relPath, "Untitled 51.md", "the note after fifty");
      } else {
        await rejectsWith(attempt, "note already exists: Untitled 50.md", env, "a fifty-first Untitled");
        equal((await api.listNotes()).length, 50, "notes after the refused creation");
      }
      equal(await noteBody(api, "Untitled 50.md"), "note 50\n", "the fiftieth note is untouched");
    },
  },
  {
    name: "a new note under a parent lands in the parent's folder",
    async run(api) {
      await writeNote(api, "Projects/Plan.md", "parent\n");
      const paths = [
        (await api.createNote("Child", "Projects/Plan.md")).relPath,
        (await api.createNote("Child", "Projects/Plan.md")).relPath,
        (await api.createNote("Child", "Projects/")).relPath,
        (await api.createNote("한글 노트", "Projects/깊은/폴더")).relPath,
      ];
      equal(
        paths,
        ["Projects/Plan/Child.md", "Projects/Plan/Child 2.md", "Projects/Child.md", "Projects/깊은/폴더/한글 노트.md"],
        "the created paths",
      );
      equal((await api.readNote("Projects/Plan/Child 2.md")).meta.title, "Child 2", "the numbered child's title");
      equal(await notePaths(api), [...paths, "Projects/Plan.md"].sort(), "the note list");
    },
  },
  {
    name: "a note renames with its blocks, and a taken name is refused",
    async run(api, env) {
      await writeNote(api, "A.md", "alpha\n", [{ type: "p", text: "alpha" }]);
      await writeNote(api, "C.md", "gamma\n");
      await api.renameNote("A.md", "Sub/B.md");
      const moved = await api.readNote("Sub/B.md");
      equal([moved.markdownBody, moved.blocks], ["alpha\n", [{ type: "p", text: "alpha" }]], "the renamed note");
      equal(await notePaths(api), ["C.md", "Sub/B.md"], "notes after the rename");

      await rejectsWith(api.renameNote("C.md", "Sub/B.md"), "target already exists: Sub/B.md", env, "renaming onto a note");
      equal([await noteBody(api, "C.md"), await noteBody(api, "Sub/B.md")], ["gamma\n", "alpha\n"], "both notes after the refusal");
    },
  },
  {
    name: "binary and text files come back as written",
    async run(api) {
      const big = byteRun(100_003);
      const cases: Array<[string, string, number, string]> = [
        ["media/blob.bin", bytesToBase64(big), big.length, "application/octet-stream"],
        ["media/pic.png", bytesToBase64(Uint8Array.from([137, 80, 78, 71, 13])), 5, "image/png"],
        ["empty.csv", "", 0, "text/csv"],
      ];
      for (const [relPath, base64] of cases) await api.writeBinaryFile(relPath, base64);
      for (const [relPath, base64, size, mime] of cases) {
        const data = await api.readFileData(relPath);
        equal(
          { ...data, base64: data.base64 === base64 },
          { relPath, name: relPath.slice(relPath.lastIndexOf("/") + 1), mime, size, base64: true },
          `the file data of ${relPath}`,
        );
      }

      const text = "héllo 한글 日本語 🎉\nsecond line\n";
      await api.writeTextFile("docs/노트 ü.txt", text);
      const data = await api.readFileData("docs/노트 ü.txt");
      equal([base64ToText(data.base64), data.size, data.mime], [text, new TextEncoder().encode(text).length, "text/plain"], "the text file");
      await api.writeTextFile("docs/노트 ü.txt", "shorter");
      equal(await fileText(api, "docs/노트 ü.txt"), "shorter", "an overwritten text file");

      await api.deleteFile("media/pic.png");
      await rejection(api.readFileData("media/pic.png"), "reading a deleted file");
      await api.deleteFile("media/pic.png");
    },
  },
  {
    name: "a part of a file comes back with the file's size, where the back end reads parts",
    async run(api) {
      if (!api.readFileRange) return;
      const big = byteRun(100_003);
      await api.writeBinaryFile("docs/long.bin", bytesToBase64(big));
      const parts: Array<[number, number, number, number]> = [
        [0, 1, 0, 1],
        [100_002, 100_003, 100_002, 100_003],
        [65_536, 70_000, 65_536, 70_000],
        [99_000, 200_000, 99_000, 100_003], // cut at the end
      ];
      for (const [begin, end, from, to] of parts) {
        const got = await api.readFileRange("docs/long.bin", begin, end);
        equal([Array.from(got.bytes), got.size], [Array.from(big.subarray(from, to)), big.length], `bytes ${begin} to ${end}`);
      }
      await rejection(api.readFileRange("docs/missing.bin", 0, 10), "a part of a missing file");
    },
  },
  {
    name: "the file list leaves out notes, hidden folders and junk, newest first",
    async run(api) {
      await api.writeTextFile("a.txt", "a");
      await api.writeBinaryFile("img/p.png", bytesToBase64(byteRun(10)));
      await api.createNote("Note");
      await api.writeTextFile("raw.md", "# written as a file\n");
      for (const hidden of ["node_modules/pkg/a.txt", ".obsidian/app.json", "deep/.venv/lib/x.py"]) {
        await api.writeTextFile(hidden, "hidden");
      }
      // The bridge refuses to write inside a .git folder at all; where a back end writes it, it is
      // hidden like the other folders.
      await api.writeTextFile(".git/config", "hidden").catch(() => undefined);
      for (const junk of [".DS_Store", "sub/Thumbs.db", "desktop.ini", "sub/.Other.md.orv.json", "photo.png.icloud"]) {
        await api.writeTextFile(junk, "junk");
      }
      const files = await api.listFiles();
      equal(files.map((f) => f.relPath).sort(), ["a.txt", "img/p.png"], "the listed files");
      const png = files.find((f) => f.relPath === "img/p.png") as FileEntry;
      equal(
        { ...png, modifiedMs: 0 },
        { relPath: "img/p.png", name: "p.png", ext: "png", kind: "image", mime: "image/png", modifiedMs: 0, size: 10, downloaded: true },
        "the entry of img/p.png",
      );
      check(
        files.every((f, i) => i === 0 || files[i - 1].modifiedMs >= f.modifiedMs),
        `files newest first: ${show(files.map((f) => f.modifiedMs))}`,
      );
    },
  },
  {
    name: "folders are made, renamed and deleted with what they hold",
    async run(api, env) {
      const onDisk = env.backend !== "browser";
      await api.createFolder("A/B");
      await api.createFolder("node_modules/pkg");
      const folders = await api.listFolders();
      if (onDisk) {
        check(folders.includes("A") && folders.includes("A/B"), `made folders are listed: ${show(folders)}`);
        check(!folders.some((f) => f.startsWith("node_modules")), `hidden folders are not listed: ${show(folders)}`);
      } else {
        equal(folders, [], "folders in browser storage");
      }

      await api.createNote("N", "A/B");
      await api.writeTextFile("A/f.txt", "file in A");
      await api.renameFolder("A", "C");
      equal(await notePaths(api), ["C/B/N.md"], "notes after the folder rename");
      equal(await fileText(api, "C/f.txt"), "file in A", "a file after the folder rename");
      await rejection(api.readFileData("A/f.txt"), "reading a file at its old folder");
      await rejection(api.readNote("A/B/N.md"), "reading a note at its old folder");
      if (onDisk) {
        const after = await api.listFolders();
        check(after.includes("C/B") && !after.includes("A"), `folders after the rename: ${show(after)}`);
      }

      await api.deleteFolder("C");
      equal(await notePaths(api), [], "notes after the folder deletion");
      equal(
        (await api.listFiles()).map((f) => f.relPath),
        [],
        "files after the folder deletion",
      );
      await rejection(api.readNote("C/B/N.md"), "reading a note of a deleted folder");
    },
  },
  {
    name: "renaming onto an existing file or folder is refused and destroys nothing",
    async run(api, env) {
      await api.writeTextFile("a.txt", "A");
      await api.writeTextFile("b.txt", "B");
      await api.writeTextFile("dir/inner.txt", "I");
      await rejectsWith(api.renameFile("a.txt", "b.txt"), "target already exists: b.txt", env, "renaming a file onto a file");
      await rejectsWith(api.renameFile("a.txt", "dir"), "target already exists: dir", env, "renaming a file onto a folder");
      equal(
        [await fileText(api, "a.txt"), await fileText(api, "b.txt"), await fileText(api, "dir/inner.txt")],
        ["A", "B", "I"],
        "the files after the refusals",
      );

      await api.renameFile("a.txt", "moved/c.csv");
      const moved = await api.readFileData("moved/c.csv");
      equal([base64ToText(moved.base64), moved.mime, moved.name], ["A", "text/csv", "c.csv"], "a renamed file");
      await rejection(api.readFileData("a.txt"), "reading a renamed file at its old path");

      await api.writeTextFile("G1/g.txt", "one");
      await api.writeTextFile("G2/g.txt", "two");
      await rejectsWith(api.renameFolder("G1", "G2"), "target already exists: G2", env, "renaming a folder onto a folder");
      equal([await fileText(api, "G1/g.txt"), await fileText(api, "G2/g.txt")], ["one", "two"], "the files after the refusal");

      await api.createNote("x", "F1");
      await api.createNote("x", "F2");
      // Browser storage names the first note in the way; the file system the folder itself.
      const clash = env.backend === "browser" ? "F2/x.md" : "F2";
      await rejectsWith(api.renameFolder("F1", "F2"), `target already exists: ${clash}`, env, "renaming a folder of notes onto another");
      equal(await notePaths(api), ["F1/x.md", "F2/x.md"], "the notes after the refusal");
    },
  },
  {
    name: "failures reach the caller as errors",
    async run(api, env) {
      const readMissing = () => api.readNote("missing.md");
      const fileMissing = () => api.readFileData("missing.bin");
      if (env.backend === "browser") {
        await rejectsWith(readMissing(), "note not found: missing.md", env, "reading a missing note");
        await rejectsWith(fileMissing(), "file not found: missing.bin", env, "reading a missing file");
      } else {
        check((await rejection(readMissing(), "reading a missing note")).includes("(os error 2)"), "a missing note is the system's error");
        check((await rejection(fileMissing(), "reading a missing file")).includes("(os error 2)"), "a missing file is the system's error");
        const traversal = "invalid path: parent-dir traversal not allowed";
        await rejectsWith(api.readNote("../outside.md"), traversal, env, "reading outside the root");
        // Not a taken name: the first failure is the creation's error.
        await rejectsWith(api.createNote("x", "../up"), traversal, env, "creating outside the root");
        await rejectsWith(api.writeTextFile("../up.txt", "x"), traversal, env, "writing outside the root");
      }
      if (env.backend === "desktop") {
        await api.writeTextFile("p.txt", "p");
        const url = await api.previewFileUrl("p.txt");
        check(typeof url === "string" && url.length > 0, `a preview URL on the desktop, got ${show(url)}`);
      } else {
        await rejectsWith(api.revealPath("a.md"), revealDesktopOnly.message, env, "reveal off the desktop");
        await rejectsWith(api.openExternal("a.md"), openExternalDesktopOnly.message, env, "open external off the desktop");
        equal(await api.previewFileUrl("a.md"), null, "a preview URL off the desktop");
        if (env.backend === "browser") await api.downloadNote("a.md");
      }
    },
  },
];

/** Runs every check, each on the API `apiFor` gives for it (over a fresh root), one after another. */
export async function runContract(
  apiFor: (check: ContractCheck, index: number) => WorkspaceApi | Promise<WorkspaceApi>,
  env: ContractEnv,
  checks: ContractCheck[] = WORKSPACE_CONTRACT,
): Promise<ContractResult[]> {
  const results: ContractResult[] = [];
  for (const [index, c] of checks.entries()) {
    try {
      await c.run(await apiFor(c, index), env);
      results.push({ name: c.name, ok: true });
    } catch (error) {
      const message = error instanceof Error ? `${error.message}${error instanceof ContractFailure ? "" : `\n${error.stack ?? ""}`}` : String(error);
      results.push({ name: c.name, ok: false, error: message });
    }
  }
  return results;
}
