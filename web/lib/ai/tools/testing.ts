// An in-memory workspace for the tools' tests: notes kept as their whole Markdown text (read and
// written through the real note codec), files as Base64, folders as paths; every call recorded,
// and any call made to throw on demand.
import {
  base64ToText,
  fileKindOf,
  mimeOf,
  newNoteContent,
  noteCandidatePath,
  noteStem,
  readNote,
  serializeNote,
  textToBase64,
  type FileEntry,
  type NoteEntry,
  type WorkspaceApi,
} from "@/lib/workspace";

export interface MemoryRoot {
  notes: Map<string, string>;
  files: Map<string, string>;
  folders: Set<string>;
}

export const memory = {
  roots: new Map<string, MemoryRoot>(),
  calls: [] as Array<{ root: string; op: string; args: unknown[] }>,
  /** Calls of these operations throw this message. */
  throwing: new Map<string, string>(),
  reset() {
    this.roots.clear();
    this.calls.length = 0;
    this.throwing.clear();
  },
  root(root: string): MemoryRoot {
    let r = this.roots.get(root);
    if (!r) this.roots.set(root, (r = { notes: new Map(), files: new Map(), folders: new Set() }));
    return r;
  },
  note(root: string, relPath: string, body: string, extraFront = ""): void {
    const title = noteStem(relPath);
    this.root(root).notes.set(
      relPath,
      `---\nid: id-${title}\ntitle: ${title}\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n${extraFront}---\n\n${body}`,
    );
  },
  ops(root?: string): string[] {
    return this.calls.filter((c) => root == null || c.root === root).map((c) => c.op);
  },
};

const SIDE_EFFECT_FREE = new Set(["listNotes", "listFiles", "listFolders", "scan", "readNote", "readFileData"]);
export const isWrite = (op: string) => !SIDE_EFFECT_FREE.has(op);

function fileEntry(relPath: string, base64: string): FileEntry {
  return {
    relPath,
    name: relPath.slice(relPath.lastIndexOf("/") + 1),
    ext: relPath.includes(".") ? relPath.slice(relPath.lastIndexOf(".") + 1).toLowerCase() : "",
    kind: fileKindOf(relPath),
    mime: mimeOf(relPath),
    modifiedMs: 1,
    size: base64.length,
    downloaded: true,
  };
}

/** The workspace API of one in-memory root. */
export function memoryWorkspaceApi(root: string): WorkspaceApi {
  const r = () => memory.root(root);
  const call = <T>(op: string, args: unknown[], run: () => T): Promise<T> =>
    (async () => {
      memory.calls.push({ root, op, args });
      const message = memory.throwing.get(op);
      if (message != null) throw new Error(message);
      return run();
    })();
  const entry = (relPath: string): NoteEntry => ({ relPath, name: noteStem(relPath), modifiedMs: 1, downloaded: true });
  const movePrefix = <V>(map: Map<string, V>, from: string, to: string) => {
    for (const [p, v] of [...map]) {
      if (!p.startsWith(`${from}/`)) continue;
      map.delete(p);
      map.set(to + p.slice(from.length), v);
    }
  };
  return {
    listNotes: () => call("listNotes", [], () => [...r().notes.keys()].map(entry)),
    scan: () => call("scan", [], () => [...r().notes].map(([p, text]) => ({ ...entry(p), text }))),
    downloadNote: (p) => call("downloadNote", [p], () => {}),
    revealPath: (p) => call("revealPath", [p], () => {}),
    openExternal: (p) => call("openExternal", [p], () => {}),
    previewFileUrl: (p) => call("previewFileUrl", [p], () => null),
    readNote: (p) =>
      call("readNote", [p], () => {
        const text = r().notes.get(p);
        if (text == null) throw new Error(`note not found: ${p}`);
        return readNote(p, noteStem(p), text, null);
      }),
    saveNote: (note) => call("saveNote", [note], () => void r().notes.set(note.relPath, serializeNote(note).markdown)),
    createNote: (title, parent) =>
      call("createNote", [title, parent], () => {
        for (let n = 1; ; n++) {
          const p = noteCandidatePath(parent, title, n);
          if (r().notes.has(p)) continue;
          r().notes.set(p, newNoteContent(noteStem(p)).markdown);
          return entry(p);
        }
      }),
    deleteNote: (p) => call("deleteNote", [p], () => void r().notes.delete(p)),
    renameNote: (from, to) =>
      call("renameNote", [from, to], () => {
        const text = r().notes.get(from);
        if (text == null) throw new Error(`note not found: ${from}`);
        r().notes.delete(from);
        r().notes.set(to, text);
      }),
    listFiles: () => call("listFiles", [], () => [...r().files].map(([p, b]) => fileEntry(p, b))),
    listFolders: () => call("listFolders", [], () => [...r().folders]),
    readFileData: (p) =>
      call("readFileData", [p], () => {
        const note = r().notes.get(p);
        const b = note != null ? textToBase64(note) : r().files.get(p);
        if (b == null) throw new Error(`file not found: ${p}`);
        return { relPath: p, name: p.slice(p.lastIndexOf("/") + 1), mime: mimeOf(p), size: b.length, base64: b };
      }),
    writeBinaryFile: (p, base64) => call("writeBinaryFile", [p, base64], () => void r().files.set(p, base64)),
    writeTextFile: (p, text) =>
      call("writeTextFile", [p, text], () => {
        if (p.endsWith(".md")) r().notes.set(p, text);
        else r().files.set(p, textToBase64(text));
      }),
    deleteFile: (p) => call("deleteFile", [p], () => void r().files.delete(p)),
    renameFile: (from, to) =>
      call("renameFile", [from, to], () => {
        const b = r().files.get(from);
        if (b == null) throw new Error(`file not found: ${from}`);
        r().files.delete(from);
        r().files.set(to, b);
      }),
    createFolder: (p) => call("createFolder", [p], () => void r().folders.add(p)),
    renameFolder: (from, to) =>
      call("renameFolder", [from, to], () => {
        movePrefix(r().notes, from, to);
        movePrefix(r().files, from, to);
        for (const f of [...r().folders])
          if (f === from || f.startsWith(`${from}/`)) (r().folders.delete(f), r().folders.add(to + f.slice(from.length)));
      }),
    deleteFolder: (p) =>
      call("deleteFolder", [p], () => {
        for (const m of [r().notes, r().files]) for (const k of [...m.keys()]) if (k.startsWith(`${p}/`)) m.delete(k);
        for (const f of [...r().folders]) if (f === p || f.startsWith(`${p}/`)) r().folders.delete(f);
      }),
  };
}

export { base64ToText };
