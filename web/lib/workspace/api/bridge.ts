// The workspace API over the local bridge program: one HTTP request per operation (a file rename
// is a read, a write and a delete; many notes read or saved at once are one), answers in the
// shapes of the desktop commands.
import { BridgeError, bridgeRequest, bridgeRequestArray, bridgeRequestRaw } from "@/lib/client";
import { noteStem, readNote, serializeNote } from "../note";
import { textToBase64 } from "./base64";
import { createInSeries } from "./create";
import { fileData, fileEntry, newestFirst, type RawFileEntry } from "./entries";
import { type LinkIndexPage, type NoteDigestPage, readLinkIndexPages } from "./linkPages";
import type { FileRange, NoteEntry, ScanEntry, TextSearchHit, WorkspaceApi } from "./types";
import { openExternalDesktopOnly, revealDesktopOnly } from "./desktopOnly";

/** The bridge's status for a path that is taken. */
export const CONFLICT = 409;

/** Whether the error tells that nothing stands at the path. */
function isMissing(error: unknown): boolean {
  return error instanceof BridgeError && error.status === 404;
}

/** Whether the error tells that a folder stands where a file was read. */
function isFolder(error: unknown): boolean {
  return error instanceof BridgeError && error.message.includes("(os error 21)");
}

/** One note's answer in a batch: its value, or the error it failed with. */
type BatchAnswer<T> = T | { error: string };

/** The text a batch of saved notes is sent with at most (well under the bridge's body limit); a larger note goes alone. */
export const SAVE_BATCH_TEXT = 8 << 20;

/** The notes in runs of at most SAVE_BATCH_TEXT characters of text, in order. */
function byTextSize<T extends { markdown: string; sidecar: string }>(notes: T[]): T[][] {
  const parts: T[][] = [];
  let size = Infinity;
  for (const note of notes) {
    const n = note.markdown.length + note.sidecar.length;
    if (size + n > SAVE_BATCH_TEXT) {
      parts.push([]);
      size = 0;
    }
    parts[parts.length - 1].push(note);
    size += n;
  }
  return parts;
}

/** Bytes [begin, end) of a file through the bridge's Range-capable read. */
async function readRange(root: string, relPath: string, begin: number, end: number): Promise<FileRange> {
  const res = await bridgeRequestRaw("/api/file/bytes", {
    method: "GET",
    query: { root, relPath },
    headers: { Range: `bytes=${begin}-${Math.max(begin, end - 1)}` },
  });
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (res.status !== 206) return { bytes: bytes.subarray(begin, end), size: bytes.length };
  const range = /^bytes (\d+)-\d+\/(\d+)$/.exec(res.headers.get("Content-Range") ?? "");
  if (!range || Number(range[1]) !== begin) throw new Error(`bridge 206: unexpected range ${res.headers.get("Content-Range")}`);
  return { bytes, size: Number(range[2]) };
}

export function bridgeWorkspaceApi(root: string): WorkspaceApi {
  const at = (relPath: string) => ({ root, relPath });
  const get = <T>(path: string, query: Record<string, string>) => bridgeRequest<T>(path, { method: "GET", query });
  // the listings and the scan are long arrays: parsed as they arrive
  const list = <T>(path: string) => bridgeRequestArray<T>(path, { method: "GET", query: { root } });
  const send = async (method: string, path: string, body: object) => {
    await bridgeRequest(path, { method, body });
  };
  const remove = async (path: string, relPath: string) => {
    await bridgeRequest(path, { method: "DELETE", query: at(relPath) });
  };
  const readBase64 = async (relPath: string) => (await get<{ base64: string }>("/api/file", at(relPath))).base64;

  return {
    listNotes: () => list<NoteEntry>("/api/notes"),
    scan: () => list<ScanEntry>("/api/scan"),
    searchText: (query, limit) => get<TextSearchHit[]>("/api/search", { root, query, limit: String(limit) }),
    linkIndex: () => readLinkIndexPages((offset, limit) => get<LinkIndexPage>("/api/links/page", { root, offset: String(offset), limit: String(limit) })),
    noteDigest: () => readLinkIndexPages((offset, limit) => get<NoteDigestPage>("/api/links/digest", { root, offset: String(offset), limit: String(limit) })),
    scanNaming: (names, arrived) => bridgeRequestArray<ScanEntry>("/api/scan/naming", { method: "POST", body: { root, names } }, arrived),
    downloadNote: (relPath) => send("POST", "/api/note/download", at(relPath)),
    revealPath: () => revealDesktopOnly.refuse(),
    openExternal: () => openExternalDesktopOnly.refuse(),
    previewFileUrl: async () => null,
    readNote: async (relPath) => {
      const { markdown, sidecar } = await get<{ markdown: string; sidecar: string | null }>("/api/note", at(relPath));
      return readNote(relPath, noteStem(relPath), markdown, sidecar ?? null);
    },
    saveNote: (note) => send("PUT", "/api/note", { root, relPath: note.relPath, ...serializeNote(note) }),
    readNotes: async (relPaths) => {
      const answers = await bridgeRequest<BatchAnswer<{ markdown: string; sidecar: string | null }>[]>("/api/notes/read", {
        method: "POST",
        body: { root, relPaths },
      });
      return relPaths.map((relPath, i) => {
        const a = answers[i];
        if (!a || "error" in a) return new Error(a?.error ?? "no answer for the note");
        return readNote(relPath, noteStem(relPath), a.markdown, a.sidecar ?? null);
      });
    },
    saveNotes: async (notes) => {
      const out: Array<Error | null> = [];
      for (const part of byTextSize(notes.map((note) => ({ relPath: note.relPath, ...serializeNote(note) })))) {
        const answers = await bridgeRequest<BatchAnswer<{ ok: true }>[]>("/api/notes/write", { method: "POST", body: { root, notes: part } });
        part.forEach((_, i) => {
          const a = answers[i];
          out.push(!a || "error" in a ? new Error(a?.error ?? "no answer for the note") : null);
        });
      }
      return out;
    },
    createNote: (title, parent) =>
      createInSeries(
        title,
        parent,
        (relPath, content) => send("POST", "/api/note", { root, relPath, ...content }),
        (error) => error instanceof BridgeError && error.status === CONFLICT,
      ),
    deleteNote: (relPath) => remove("/api/note", relPath),
    renameNote: (from, to) => send("POST", "/api/note/rename", { root, from, to }),
    listFiles: async () => newestFirst((await list<RawFileEntry>("/api/files")).map((r) => fileEntry(r))),
    listFolders: () => list<string>("/api/folders"),
    readFileData: async (relPath) => fileData(relPath, await readBase64(relPath)),
    readFileRange: (relPath, begin, end) => readRange(root, relPath, begin, end),
    writeBinaryFile: (relPath, base64) => send("PUT", "/api/file", { root, relPath, base64 }),
    writeTextFile: (relPath, text) => send("PUT", "/api/file", { root, relPath, base64: textToBase64(text) }),
    deleteFile: (relPath) => remove("/api/file", relPath),
    renameFile: async (from, to) => {
      // The bridge has no file move: copy, then remove. Nothing may stand at the target, or the
      // copy would overwrite it.
      let free = false;
      try {
        await readBase64(to);
      } catch (error) {
        if (!isMissing(error) && !isFolder(error)) throw error;
        free = isMissing(error);
      }
      if (!free) throw new Error(`target already exists: ${to}`);
      const base64 = await readBase64(from);
      await send("PUT", "/api/file", { root, relPath: to, base64 });
      await remove("/api/file", from);
    },
    createFolder: (relPath) => send("POST", "/api/folder", at(relPath)),
    renameFolder: (from, to) => send("POST", "/api/folder/rename", { root, from, to }),
    deleteFolder: (relPath) => remove("/api/folder", relPath),
  };
}
