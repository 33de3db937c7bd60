// The workspace API over the browser's own storage: notes in one local-storage map per root,
// other files as records in IndexedDB. Folders exist only as path prefixes.
import { newNoteContent, noteCandidatePath, noteStem, readNote, serializeNote } from "../note";
import { mimeOf } from "@/lib/fileKinds";
import { base64Size, textToBase64 } from "./base64";
import { createdEntry } from "./create";
import { fileData, fileEntry, isListedFile, newestFirst } from "./entries";
import type { NoteEntry, ScanEntry, WorkspaceApi } from "./types";
import { openExternalDesktopOnly, revealDesktopOnly } from "./desktopOnly";

// ---- notes map ----

export const NOTES_KEY_PREFIX = "orvane:webworkspace:";

/** One stored note: the note text, its sidecar and when it last changed. */
export interface StoredNote {
  markdown: string;
  sidecar: string;
  modifiedMs: number;
}

export type NotesMap = Record<string, StoredNote>;

export function notesKey(root: string): string {
  return NOTES_KEY_PREFIX + (root || "default");
}

/** Notes maps read so far, by storage key; shared by every API object of the page. */
const notesCache = new Map<string, NotesMap>();
let listening = false;

function listenForOtherTabs(): void {
  if (listening || typeof window === "undefined") return;
  listening = true;
  window.addEventListener("storage", (event) => {
    // Another tab wrote the map: read it afresh next time. A cleared storage drops everything.
    if (event.key == null) notesCache.clear();
    else notesCache.delete(event.key);
  });
}

function parseMap(text: string | null): NotesMap {
  if (text == null) return {};
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== "object" || Array.isArray(value)) return {};
    return value as NotesMap;
  } catch {
    return {};
  }
}

function readMap(root: string): NotesMap {
  listenForOtherTabs();
  const key = notesKey(root);
  let map = notesCache.get(key);
  if (!map) {
    map = parseMap(localStorage.getItem(key));
    notesCache.set(key, map);
  }
  return map;
}

/** Writes the whole map back; a full storage throws to the caller and leaves the cache as it was. */
function writeMap(root: string, map: NotesMap): void {
  const key = notesKey(root);
  localStorage.setItem(key, JSON.stringify(map));
  notesCache.set(key, map);
}

/** Drops every cached map (for tests that rewrite local storage behind the API's back). */
export function clearNotesCache(): void {
  notesCache.clear();
}

// ---- file records ----

export const FILES_DB = "orvane-files";
export const FILES_DB_VERSION = 1;
export const FILES_STORE = "files";

export interface FileRecord {
  key: string;
  root: string;
  relPath: string;
  base64: string;
  mime: string;
  size: number;
  modifiedMs: number;
}

export function fileKey(root: string, relPath: string): string {
  return `${root}\u0000${relPath}`;
}

let database: Promise<IDBDatabase | null> | null = null;

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** The page's one connection, or null where IndexedDB cannot be had. */
function openFiles(): Promise<IDBDatabase | null> {
  database ??= new Promise<IDBDatabase | null>((resolve) => {
    if (typeof indexedDB === "undefined") return resolve(null);
    let open: IDBOpenDBRequest;
    try {
      open = indexedDB.open(FILES_DB, FILES_DB_VERSION);
    } catch {
      return resolve(null);
    }
    open.onupgradeneeded = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(FILES_STORE)) {
        db.createObjectStore(FILES_STORE, { keyPath: "key" }).createIndex("root", "root", { unique: false });
      }
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => resolve(null);
    open.onblocked = () => resolve(null);
  });
  return database;
}

/** Runs `work` in one transaction of the store; resolves once the transaction completed. */
async function withStore<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>, none: T): Promise<T> {
  const db = await openFiles();
  if (!db) return none;
  const tx = db.transaction(FILES_STORE, mode);
  const done = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("the file store transaction was aborted"));
  });
  const result = await work(tx.objectStore(FILES_STORE));
  await done;
  return result;
}

const getRecord = (root: string, relPath: string) =>
  withStore<FileRecord | undefined>("readonly", (s) => request(s.get(fileKey(root, relPath))), undefined);

const rootRecords = (root: string) => withStore<FileRecord[]>("readonly", (s) => request(s.index("root").getAll(root)), []);

function putRecord(store: IDBObjectStore, record: FileRecord): Promise<unknown> {
  return request(store.put(record));
}

function record(root: string, relPath: string, base64: string, mime = mimeOf(relPath)): FileRecord {
  return { key: fileKey(root, relPath), root, relPath, base64, mime, size: base64Size(base64), modifiedMs: Date.now() };
}

// ---- the API ----

function targetExists(to: string): Error {
  return new Error(`target already exists: ${to}`);
}

/** Whether a note, a file or a folder (a prefix of either) stands at `path`. */
async function occupied(root: string, path: string): Promise<boolean> {
  const below = `${path}/`;
  const notes = Object.keys(readMap(root));
  if (notes.some((p) => p === path || p.startsWith(below))) return true;
  return (await rootRecords(root)).some((r) => r.relPath === path || r.relPath.startsWith(below));
}

export function browserWorkspaceApi(root: string): WorkspaceApi {
  const noteEntries = (): Array<NoteEntry & { text: string }> =>
    newestFirst(
      Object.entries(readMap(root)).map(([relPath, n]) => ({
        relPath,
        name: noteStem(relPath),
        modifiedMs: n.modifiedMs,
        downloaded: true,
        text: n.markdown,
      })),
    );

  const writeFile = async (relPath: string, base64: string): Promise<void> => {
    await withStore("readwrite", (s) => putRecord(s, record(root, relPath, base64)), undefined);
  };

  return {
    listNotes: async () => noteEntries().map(({ text: _text, ...entry }) => entry),
    scan: async () => noteEntries() as ScanEntry[],
    downloadNote: async () => {},
    revealPath: () => revealDesktopOnly.refuse(),
    openExternal: () => openExternalDesktopOnly.refuse(),
    previewFileUrl: async () => null,
    readNote: async (relPath) => {
      const stored = readMap(root)[relPath];
      if (!stored) throw new Error(`note not found: ${relPath}`);
      return readNote(relPath, noteStem(relPath), stored.markdown, stored.sidecar);
    },
    saveNote: async (note) => {
      const { markdown, sidecar } = serializeNote(note);
      writeMap(root, { ...readMap(root), [note.relPath]: { markdown, sidecar, modifiedMs: Date.now() } });
    },
    createNote: async (title, parent) => {
      const map = readMap(root);
      let relPath = noteCandidatePath(parent, title, 1);
      for (let n = 2; Object.hasOwn(map, relPath); n++) relPath = noteCandidatePath(parent, title, n);
      const { markdown, sidecar } = newNoteContent(noteStem(relPath));
      const entry = createdEntry(relPath);
      writeMap(root, { ...map, [relPath]: { markdown, sidecar, modifiedMs: entry.modifiedMs } });
      return entry;
    },
    deleteNote: async (relPath) => {
      const map = readMap(root);
      if (!Object.hasOwn(map, relPath)) return;
      const { [relPath]: _gone, ...rest } = map;
      writeMap(root, rest);
    },
    renameNote: async (from, to) => {
      const map = readMap(root);
      const stored = map[from];
      if (!stored) return;
      if (await occupied(root, to)) throw targetExists(to);
      const { [from]: _moved, ...rest } = map;
      writeMap(root, { ...rest, [to]: { ...stored, modifiedMs: Date.now() } });
    },
    listFiles: async () =>
      newestFirst(
        (await rootRecords(root))
          .filter((r) => isListedFile(r.relPath))
          .map((r) => fileEntry({ relPath: r.relPath, modifiedMs: r.modifiedMs, size: r.size, downloaded: true }, r.mime)),
      ),
    listFolders: async () => [],
    readFileData: async (relPath) => {
      const found = await getRecord(root, relPath);
      if (!found) throw new Error(`file not found: ${relPath}`);
      return fileData(relPath, found.base64, found.mime);
    },
    writeBinaryFile: (relPath, base64) => writeFile(relPath, base64),
    writeTextFile: (relPath, text) => writeFile(relPath, textToBase64(text)),
    deleteFile: async (relPath) => {
      await withStore("readwrite", (s) => request(s.delete(fileKey(root, relPath))), undefined);
    },
    renameFile: async (from, to) => {
      const found = await getRecord(root, from);
      if (!found) return;
      if (await occupied(root, to)) throw targetExists(to);
      await withStore(
        "readwrite",
        async (s) => {
          await putRecord(s, { ...found, key: fileKey(root, to), relPath: to, mime: mimeOf(to), modifiedMs: Date.now() });
          await request(s.delete(found.key));
        },
        undefined,
      );
    },
    createFolder: async () => {},
    renameFolder: async (from, to) => {
      const prefix = `${from}/`;
      const map = readMap(root);
      const moved = Object.keys(map).filter((p) => p.startsWith(prefix));
      const targets = moved.map((p) => `${to}/${p.slice(prefix.length)}`);
      const clash = targets.find((t) => Object.hasOwn(map, t));
      if (clash) throw targetExists(clash);
      const records = (await rootRecords(root)).filter((r) => r.relPath.startsWith(prefix));
      if ((moved.length > 0 || records.length > 0) && (await occupied(root, to))) throw targetExists(to);
      if (moved.length > 0) {
        const next = { ...map };
        moved.forEach((p, i) => {
          next[targets[i]] = map[p];
          delete next[p];
        });
        writeMap(root, next);
      }
      if (records.length === 0) return;
      await withStore(
        "readwrite",
        async (s) => {
          for (const r of records) {
            const relPath = `${to}/${r.relPath.slice(prefix.length)}`;
            await putRecord(s, { ...r, key: fileKey(root, relPath), relPath });
            await request(s.delete(r.key));
          }
        },
        undefined,
      );
    },
    deleteFolder: async (relPath) => {
      const prefix = `${relPath}/`;
      const map = readMap(root);
      const gone = Object.keys(map).filter((p) => p.startsWith(prefix));
      if (gone.length > 0) {
        const next = { ...map };
        for (const p of gone) delete next[p];
        writeMap(root, next);
      }
      const records = (await rootRecords(root)).filter((r) => r.relPath.startsWith(prefix));
      if (records.length === 0) return;
      await withStore(
        "readwrite",
        async (s) => {
          for (const r of records) await request(s.delete(r.key));
        },
        undefined,
      );
    },
  };
}
