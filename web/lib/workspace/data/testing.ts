// An in-memory workspace API for the data-cache tests: roots of notes, files and folders, with
// every call recorded. Tests mock "../api" with `fakeApiModule()`.
import { vi } from "vitest";

import type { FileEntry, NoteEntry, WorkspaceApi } from "../api/types";
import { fileKindOf, extensionOf, mimeOf } from "@/lib/fileKinds";
import { noteCandidatePath, noteStem, type NoteDocument, type NoteMeta } from "../note";

export interface FakeRoot {
  notes: Map<string, { meta: NoteMeta; markdownBody: string; blocks: unknown[] | null; modifiedMs: number }>;
  files: Map<string, string>;
  folders: Set<string>;
}

export const fake = {
  roots: new Map<string, FakeRoot>(),
  calls: [] as Array<{ root: string; op: string; args: unknown[] }>,
  /** Makes the next call of `op` (on any root) fail with `message`. */
  failures: new Map<string, string>(),
  /** Runs before each call completes; a test can hold a call open with it. */
  gate: null as null | ((op: string, root: string) => Promise<void> | void),
  /** The API also reads and saves many notes a call ("readNotes", "saveNotes") and narrows the scan ("scanNaming"), as the bridge's does. */
  batch: false,
  reset() {
    this.roots.clear();
    this.calls.length = 0;
    this.failures.clear();
    this.gate = null;
    this.batch = false;
  },
  root(root: string): FakeRoot {
    let r = this.roots.get(root);
    if (!r) this.roots.set(root, (r = { notes: new Map(), files: new Map(), folders: new Set() }));
    return r;
  },
  meta(title: string, extra?: NoteMeta["extra"]): NoteMeta {
    return { id: `id-${title}`, title, created: "2026-01-01T00:00:00.000Z", updated: "2026-01-01T00:00:00.000Z", ...(extra ? { extra } : {}) };
  },
  addNote(root: string, relPath: string, body = "", title = noteStem(relPath)) {
    this.root(root).notes.set(relPath, { meta: this.meta(title), markdownBody: body, blocks: null, modifiedMs: 1 });
  },
  addFile(root: string, relPath: string, base64 = "") {
    this.root(root).files.set(relPath, base64);
  },
  count(op: string, root?: string): number {
    return this.calls.filter((c) => c.op === op && (root == null || c.root === root)).length;
  },
};

function fileEntry(relPath: string): FileEntry {
  return {
    relPath,
    name: relPath.slice(relPath.lastIndexOf("/") + 1),
    ext: extensionOf(relPath),
    kind: fileKindOf(relPath),
    mime: mimeOf(relPath),
    modifiedMs: 1,
    size: 0,
    downloaded: true,
  };
}

function api(root: string): WorkspaceApi {
  const r = () => fake.root(root);
  const call = <T>(op: string, args: unknown[], run: () => T): Promise<T> =>
    (async () => {
      fake.calls.push({ root, op, args });
      await fake.gate?.(op, root);
      const failure = fake.failures.get(op);
      if (failure != null) {
        fake.failures.delete(op);
        throw new Error(failure);
      }
      return run();
    })();
  const entry = (relPath: string, modifiedMs: number): NoteEntry => ({ relPath, name: noteStem(relPath), modifiedMs, downloaded: true });
  const scanned = () =>
    [...r().notes].map(([p, n]) => ({ ...entry(p, n.modifiedMs), text: `---\ntitle: ${n.meta.title}\n---\n\n${n.markdownBody}` }));
  const one: WorkspaceApi = {
    listNotes: () => call("listNotes", [], () => [...r().notes].map(([p, n]) => entry(p, n.modifiedMs))),
    scan: () => call("scan", [], scanned),
    downloadNote: (relPath) => call("downloadNote", [relPath], () => {}),
    revealPath: (relPath) => call("revealPath", [relPath], () => {}),
    openExternal: (relPath) => call("openExternal", [relPath], () => {}),
    previewFileUrl: (relPath) => call("previewFileUrl", [relPath], () => `orvpreview://localhost/${relPath}`),
    readNote: (relPath) =>
      call("readNote", [relPath], (): NoteDocument => {
        const n = r().notes.get(relPath);
        if (!n) throw new Error(`note not found: ${relPath}`);
        return { relPath, name: n.meta.title, meta: n.meta, markdownBody: n.markdownBody, blocks: n.blocks };
      }),
    saveNote: (note) =>
      call("saveNote", [note], () => {
        r().notes.set(note.relPath, {
          meta: note.meta as NoteMeta,
          markdownBody: note.markdownBody,
          blocks: (note.blocks as unknown[]) ?? null,
          modifiedMs: 2,
        });
      }),
    createNote: (title, parent) =>
      call("createNote", [title, parent], () => {
        for (let n = 1; ; n++) {
          const p = noteCandidatePath(parent, title, n);
          if (!r().notes.has(p)) {
            fake.addNote(root, p);
            return entry(p, 2);
          }
        }
      }),
    deleteNote: (relPath) => call("deleteNote", [relPath], () => void r().notes.delete(relPath)),
    renameNote: (from, to) =>
      call("renameNote", [from, to], () => {
        const n = r().notes.get(from);
        if (!n) return;
        if (r().notes.has(to)) throw new Error(`note already exists: ${to}`);
        r().notes.delete(from);
        r().notes.set(to, n);
      }),
    listFiles: () => call("listFiles", [], () => [...r().files.keys()].map(fileEntry)),
    listFolders: () => call("listFolders", [], () => [...r().folders]),
    readFileData: (relPath) =>
      call("readFileData", [relPath], () => {
        const b = r().files.get(relPath);
        if (b == null) throw new Error(`file not found: ${relPath}`);
        return { relPath, name: relPath, mime: mimeOf(relPath), size: 0, base64: b };
      }),
    writeBinaryFile: (relPath, base64) => call("writeBinaryFile", [relPath, base64], () => void r().files.set(relPath, base64)),
    writeTextFile: (relPath, text) => call("writeTextFile", [relPath, text], () => void r().files.set(relPath, btoa(text))),
    deleteFile: (relPath) => call("deleteFile", [relPath], () => void r().files.delete(relPath)),
    renameFile: (from, to) => call("renameFile", [from, to], () => {}),
    createFolder: (relPath) => call("createFolder", [relPath], () => void r().folders.add(relPath)),
    renameFolder: (from, to) => call("renameFolder", [from, to], () => {}),
    deleteFolder: (relPath) => call("deleteFolder", [relPath], () => void r().folders.delete(relPath)),
  };
  if (!fake.batch) return one;
  const each = <T>(work: () => Promise<T>) => work().catch((e: unknown) => e as Error);
  // the back end's narrowed scan: notes whose text, folded, holds a name as written or decoded
  const fold = (t: string) => t.normalize("NFC").toLowerCase().replace(/ς/g, "σ");
  const decoded = (t: string) => {
    try {
      return decodeURIComponent(t);
    } catch {
      return t;
    }
  };
  return {
    ...one,
    // the first half of its entries heard before the answer is in (or has failed)
    scanNaming: (names, arrived) => {
      const found = (text: string) => names.some((n) => fold(text).includes(n) || fold(decoded(text)).includes(n));
      const entries = scanned().filter((e) => found(e.text));
      arrived?.(entries.slice(0, Math.ceil(entries.length / 2)));
      return call("scanNaming", [names], () => entries);
    },
    readNotes: async (relPaths) => {
      await call("readNotes", [relPaths], () => {});
      return Promise.all(relPaths.map((p) => each(() => one.readNote(p))));
    },
    saveNotes: async (notes) => {
      await call("saveNotes", [notes], () => {});
      return Promise.all(notes.map((n) => each(async () => void (await one.saveNote(n))).then((e) => e ?? null)));
    },
  };
}

/** The module that stands in for "../api" in tests. */
export function fakeApiModule() {
  return { getWorkspaceApi: vi.fn((root: string) => api(root)) };
}
