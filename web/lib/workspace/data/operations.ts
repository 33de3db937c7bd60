// The change operations on workspace data. Each calls the workspace API of its root and then
// invalidates or patches exactly the cached entries the change can affect. Errors of the API
// reach the caller unchanged.
import type { QueryClient } from "@tanstack/react-query";

import { normalizeRelPath } from "@/lib/paths";

import { getWorkspaceApi } from "../api";
import { bytesToBase64 } from "../api/base64";
import type { NoteEntry } from "../api/types";
import { cleanTitle, type NoteDocument, type NoteMeta, noteStem, numberedStem } from "../note";
import { workspaceKeys as keys } from "./keys";
import { type LinkIndex, patchLinkIndex } from "../linkIndex";
import { announceFileWrite, type DocumentSheet, trackedKindOf } from "./fileWrites";
import { type PendingChangeOp, recordPendingChange } from "./pendingChanges";
import { assertGenericSave, isSealedMeta } from "./seal";
import { markSelfWrite } from "./selfWrite";

export const INVALID_LINK_URL = "유효한 http(s) URL이 아닙니다.";
export const MOVE_COLLIDE = "cross-folder move: destinations collide";
export const MOVE_EXISTS = "cross-folder move: destination already exists";

/** A note as saved: its document without the display name. */
export interface NoteToStore {
  relPath: string;
  meta: NoteMeta;
  markdownBody: string;
  blocks: unknown[] | null;
  /** The front matter the note was read with, when it is kept over (see the note codec). */
  header?: string | null;
}

/** A file dropped for import: its name and bytes (a DOM File serves). */
export interface ImportedFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

// ---- helpers ----

function lastSegment(relPath: string): string {
  return relPath.slice(relPath.lastIndexOf("/") + 1);
}

/** A destination folder without trailing slashes or a final ".md" (a note can be the target). */
function destFolder(destDir: string | null | undefined): string {
  return (destDir ?? "").replace(/\.md$/i, "").replace(/\/+$/, "");
}

/** The clean-title rule for file names, with `fallback` for a name that cleans to nothing. */
function cleanStem(stem: string, fallback: string): string {
  const cleaned = cleanTitle(`_${stem}`).slice(1).trim();
  return cleaned === "" ? fallback : cleaned;
}

/** The first of folder/stem.ext, folder/stem 2.ext, … not in `taken` (compared in NFC). */
function freePath(folder: string, stem: string, ext: string, taken: Set<string>): string {
  for (let n = 1; ; n++) {
    const file = `${numberedStem(stem, n)}${ext ? `.${ext}` : ""}`;
    const path = folder ? `${folder}/${file}` : file;
    if (!taken.has(normalizeRelPath(path))) return path;
  }
}

/** Marks an own write, then invalidates every note list, the root's link index and every folder list. */
export async function invalidateListings(queryClient: QueryClient, root: string): Promise<void> {
  markSelfWrite();
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: keys.noteLists }),
    queryClient.invalidateQueries({ queryKey: keys.linkIndex(root) }),
    queryClient.invalidateQueries({ queryKey: keys.folderLists }),
  ]);
}

/** Invalidates every file list and folder list, and the data of `relPath` when given. */
export async function invalidateFileListings(queryClient: QueryClient, root: string, relPath?: string): Promise<void> {
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: keys.fileLists }),
    queryClient.invalidateQueries({ queryKey: keys.folderLists }),
    relPath != null ? queryClient.invalidateQueries({ queryKey: keys.fileData(root, relPath) }) : undefined,
  ]);
}

function recordFileChange(root: string, relPath: string, op: PendingChangeOp, sheet?: DocumentSheet): void {
  recordPendingChange(root, {
    kind: trackedKindOf(relPath) ?? "file",
    op,
    root,
    relPath,
    title: lastSegment(relPath),
    ...(sheet ? { sheetId: sheet.id, sheetTitle: sheet.title } : {}),
  });
}

// ---- notes ----

/** Updates the cache after `note` was saved; `body` is what the link index learns (the saved body unless given). */
export function patchAfterNoteSave(queryClient: QueryClient, root: string, note: NoteToStore, body: string = note.markdownBody): void {
  const indexKey = keys.linkIndex(root);
  const index = queryClient.getQueryData<LinkIndex>(indexKey);
  // a sealed note's body is ciphertext: the index keeps no text and no links of it
  const indexed = isSealedMeta(note.meta) ? "" : body;
  const patched = index ? patchLinkIndex(index, note.relPath, note.meta.title, indexed) : null;
  if (patched) queryClient.setQueryData(indexKey, patched);
  else void queryClient.invalidateQueries({ queryKey: indexKey });

  const listKey = keys.noteList(root);
  const list = queryClient.getQueryData<NoteEntry[]>(listKey);
  const entry = list?.find((e) => e.relPath === note.relPath);
  if (list && entry) {
    queryClient.setQueryData<NoteEntry[]>(listKey, [{ ...entry, modifiedMs: Date.now() }, ...list.filter((e) => e !== entry)]);
  } else {
    void queryClient.invalidateQueries({ queryKey: keys.noteLists });
  }

  if (body === note.markdownBody) {
    const docKey = keys.note(root, note.relPath);
    const doc: NoteDocument = {
      relPath: note.relPath,
      name: note.meta.title || noteStem(note.relPath),
      meta: note.meta,
      markdownBody: note.markdownBody,
      blocks: note.blocks,
      ...(note.header ? { header: note.header } : {}),
    };
    const updatedAt = queryClient.getQueryState(docKey)?.dataUpdatedAt;
    queryClient.setQueryData(docKey, doc, updatedAt ? { updatedAt } : undefined);
  }
}

/** A saved note (with its meta) or text file, as the listeners of saves hear it. */
export interface SavedDocument {
  root: string;
  relPath: string;
  body: string;
  meta?: NoteToStore["meta"];
}

const savedListeners = new Set<(doc: SavedDocument) => void>();

/** Calls `listener` after each save of a note or a text file; answers the function that stops it. */
export function onDocumentSaved(listener: (doc: SavedDocument) => void): () => void {
  savedListeners.add(listener);
  return () => void savedListeners.delete(listener);
}

function announceSaved(doc: SavedDocument): void {
  for (const l of [...savedListeners]) {
    try {
      l(doc);
    } catch {
      // a listener's failure is its own
    }
  }
}

export async function saveNote(queryClient: QueryClient, root: string, note: NoteToStore, options: { body?: string } = {}): Promise<void> {
  assertGenericSave(note.meta, note.markdownBody);
  markSelfWrite();
  await getWorkspaceApi(root).saveNote(note);
  markSelfWrite();
  patchAfterNoteSave(queryClient, root, note, options.body);
  recordPendingChange(root, { kind: "note", root, relPath: note.relPath, title: note.meta.title });
  announceSaved({ root, relPath: note.relPath, body: note.markdownBody, meta: note.meta });
}

export async function createNote(queryClient: QueryClient, root: string, args: { name?: string; parentRelPath?: string } = {}): Promise<NoteEntry> {
  const entry = await getWorkspaceApi(root).createNote(args.name ?? "Untitled", args.parentRelPath);
  await invalidateListings(queryClient, root);
  return entry;
}

export async function deleteNote(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  const title = queryClient.getQueryData<NoteDocument>(keys.note(root, relPath))?.meta?.title || noteStem(relPath);
  await getWorkspaceApi(root).deleteNote(relPath);
  await invalidateListings(queryClient, root);
  recordPendingChange(root, { kind: "note", op: "delete", root, relPath, title });
}

/**
 * Renames a note; the note list shows the new path at once. With `refresh` false the listings are
 * left to the caller to refresh (after the link maintenance that follows, which saves notes too).
 */
export async function renameNote(queryClient: QueryClient, root: string, args: { from: string; to: string }, refresh = true): Promise<void> {
  const listKey = keys.noteList(root);
  const before = queryClient.getQueryData<NoteEntry[]>(listKey);
  if (before) {
    queryClient.setQueryData<NoteEntry[]>(
      listKey,
      before.map((e) => (e.relPath === args.from ? { ...e, relPath: args.to, name: noteStem(args.to) } : e)),
    );
  }
  try {
    await getWorkspaceApi(root).renameNote(args.from, args.to);
  } catch (e) {
    if (before) queryClient.setQueryData(listKey, before);
    throw e;
  }
  if (refresh) await invalidateListings(queryClient, root);
  else markSelfWrite();
}

export function revealPath(_queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  return getWorkspaceApi(root).revealPath(relPath);
}

export function openExternal(_queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  return getWorkspaceApi(root).openExternal(relPath);
}

export async function downloadNote(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  await getWorkspaceApi(root).downloadNote(relPath);
  await invalidateListings(queryClient, root);
}

// ---- files ----

/**
 * Writes each dropped file under the first free name of its series (name.ext, name 2.ext, …).
 * A name is taken by a file or a note, so an imported Markdown file never replaces a note.
 */
export async function importFiles(
  queryClient: QueryClient,
  root: string,
  args: { files: readonly ImportedFile[]; destDir?: string },
): Promise<string[]> {
  const api = getWorkspaceApi(root);
  const folder = destFolder(args.destDir);
  const [files, notes] = await Promise.all([api.listFiles(), api.listNotes()]);
  const taken = new Set([...files, ...notes].map((e) => normalizeRelPath(e.relPath)));
  const written: string[] = [];
  for (const file of args.files) {
    const dot = file.name.lastIndexOf(".");
    const [stem, ext] = dot > 0 ? [file.name.slice(0, dot), file.name.slice(dot + 1)] : [file.name, ""];
    const path = freePath(folder, cleanStem(stem, "file"), ext, taken);
    taken.add(normalizeRelPath(path));
    await api.writeBinaryFile(path, bytesToBase64(new Uint8Array(await file.arrayBuffer())));
    written.push(path);
  }
  await Promise.all([
    invalidateFileListings(queryClient, root),
    queryClient.invalidateQueries({ queryKey: keys.noteLists }),
    queryClient.invalidateQueries({ queryKey: keys.linkIndex(root) }),
  ]);
  for (const path of written) recordFileChange(root, path, "create");
  return written;
}

async function writeFileTo(
  queryClient: QueryClient,
  root: string,
  args: { relPath: string; base64: string; sheet?: DocumentSheet },
  listings: boolean,
): Promise<void> {
  await getWorkspaceApi(root).writeBinaryFile(args.relPath, args.base64);
  if (listings) await invalidateFileListings(queryClient, root, args.relPath);
  else await queryClient.invalidateQueries({ queryKey: keys.fileData(root, args.relPath) });
  if (trackedKindOf(args.relPath) !== null) {
    recordFileChange(root, args.relPath, "update", args.sheet);
    announceFileWrite({ root, relPath: args.relPath, base64: args.base64, ...(args.sheet ? { sheet: args.sheet } : {}) });
  }
}

/** Writes a file. It does not mark a self-write: its echo refreshes the listings. */
export function writeFile(queryClient: QueryClient, root: string, args: { relPath: string; base64: string; sheet?: DocumentSheet }): Promise<void> {
  return writeFileTo(queryClient, root, args, true);
}

/** Writes a file of another root; only that file's data is invalidated. */
export function writeFileOfRoot(
  queryClient: QueryClient,
  args: { root: string; relPath: string; base64: string; sheet?: DocumentSheet },
): Promise<void> {
  const { root, ...rest } = args;
  return writeFileTo(queryClient, root, rest, false);
}

export async function writeTextFile(queryClient: QueryClient, root: string, args: { relPath: string; content: string }): Promise<void> {
  await getWorkspaceApi(root).writeTextFile(args.relPath, args.content);
  await invalidateFileListings(queryClient, root, args.relPath);
  recordFileChange(root, args.relPath, "update");
  announceSaved({ root, relPath: args.relPath, body: args.content });
}

export async function deleteFile(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  await getWorkspaceApi(root).deleteFile(relPath);
  await invalidateFileListings(queryClient, root);
  recordFileChange(root, relPath, "delete");
}

export async function renameFile(queryClient: QueryClient, root: string, args: { from: string; to: string }): Promise<void> {
  await getWorkspaceApi(root).renameFile(args.from, args.to);
  await invalidateFileListings(queryClient, root);
}

/** The address of a link file: trimmed, "https://" added when it has no scheme, http or https only. */
export function normalizeLinkUrl(raw: string): string {
  const trimmed = raw.trim();
  const withScheme = /^[a-z0-9+.-]+:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    throw new Error(INVALID_LINK_URL);
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") throw new Error(INVALID_LINK_URL);
  return withScheme;
}

/** Creates a ".lnk" file for `url`; answers its path. */
export async function createLinkFile(
  queryClient: QueryClient,
  root: string,
  args: { url: string; title?: string; destDir?: string },
): Promise<string> {
  const url = normalizeLinkUrl(args.url);
  const title = args.title?.trim() || new URL(url).hostname.replace(/^www\./, "");
  const api = getWorkspaceApi(root);
  const taken = new Set((await api.listFiles()).map((f) => normalizeRelPath(f.relPath)));
  const path = freePath(destFolder(args.destDir), cleanStem(title, "link"), "lnk", taken);
  await api.writeTextFile(path, `${JSON.stringify({ url, title }, null, 2)}\n`);
  await invalidateFileListings(queryClient, root);
  return path;
}

/**
 * A new file's path in `destDir`: the stem cleaned as a note title (`fallback` when nothing is
 * left) with the extension `ext`, then " 2", " 3", … past the listed files.
 */
export function freeFilePath(destDir: string | null | undefined, stem: string, ext: string, fallback: string, listed: readonly string[]): string {
  const taken = new Set(listed.map((p) => normalizeRelPath(p)));
  return freePath(destFolder(destDir), cleanStem(stem, fallback), ext, taken);
}

/** Creates a file of the given bytes under the first free name of `stem` (see `freeFilePath`); answers its path. */
export async function createFileUnderFreeName(
  queryClient: QueryClient,
  root: string,
  args: { base64: string; stem: string; ext: string; fallback: string; destDir?: string },
): Promise<string> {
  const api = getWorkspaceApi(root);
  const path = freeFilePath(
    args.destDir,
    args.stem,
    args.ext,
    args.fallback,
    (await api.listFiles()).map((f) => f.relPath),
  );
  await api.writeBinaryFile(path, args.base64);
  await invalidateFileListings(queryClient, root);
  recordFileChange(root, path, "create");
  return path;
}

// ---- folders ----

async function afterFolderChange(queryClient: QueryClient, root: string): Promise<void> {
  markSelfWrite();
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: keys.noteLists }),
    queryClient.invalidateQueries({ queryKey: keys.linkIndex(root) }),
    queryClient.invalidateQueries({ queryKey: keys.fileLists }),
    queryClient.invalidateQueries({ queryKey: keys.folderLists }),
  ]);
}

export async function createFolder(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  await getWorkspaceApi(root).createFolder(relPath);
  await afterFolderChange(queryClient, root);
}

export async function renameFolder(queryClient: QueryClient, root: string, args: { from: string; to: string }): Promise<void> {
  await getWorkspaceApi(root).renameFolder(args.from, args.to);
  await afterFolderChange(queryClient, root);
}

export async function deleteFolder(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  await getWorkspaceApi(root).deleteFolder(relPath);
  await afterFolderChange(queryClient, root);
}

// ---- moves between folders ----

export interface MoveSource {
  /** A file's relPath, or a page or folder key (a note's relPath without ".md"). */
  key: string;
  isFile: boolean;
}

export interface Move {
  from: string;
  to: string;
}

/**
 * Moves sources from one folder (or workspace) to another: copies everything first, then deletes
 * the sources. Refuses colliding or existing destinations before writing anything; a failed copy
 * removes the copies made so far. Answers the moves made, notes first.
 */
export async function moveAcrossFolders(
  queryClient: QueryClient,
  args: { sourceRoot: string; destRoot: string; sources: readonly MoveSource[]; destFolderKey: string },
): Promise<Move[]> {
  const src = getWorkspaceApi(args.sourceRoot);
  const dst = getWorkspaceApi(args.destRoot);
  const [srcNotes, srcFiles, dstNotes, dstFiles] = await Promise.all([src.listNotes(), src.listFiles(), dst.listNotes(), dst.listFiles()]);

  const folders = args.sources.filter((s) => !s.isFile).map((s) => s.key);
  const sources = args.sources.filter((s) => !folders.some((f) => f !== s.key && s.key.startsWith(`${f}/`)));

  const noteMoves: Move[] = [];
  const fileMoves: Move[] = [];
  const moved = new Set<string>();
  const add = (list: Move[], from: string, to: string) => {
    if (moved.has(from)) return;
    moved.add(from);
    list.push({ from, to });
  };
  for (const s of sources) {
    const base = args.destFolderKey ? `${args.destFolderKey}/${lastSegment(s.key)}` : lastSegment(s.key);
    if (s.isFile) {
      add(fileMoves, s.key, base);
      continue;
    }
    for (const n of srcNotes) {
      if (n.relPath === `${s.key}.md` || n.relPath.startsWith(`${s.key}/`)) add(noteMoves, n.relPath, base + n.relPath.slice(s.key.length));
    }
    for (const f of srcFiles) if (f.relPath.startsWith(`${s.key}/`)) add(fileMoves, f.relPath, base + f.relPath.slice(s.key.length));
  }
  if (noteMoves.length + fileMoves.length === 0) return [];

  const destinations = [...noteMoves, ...fileMoves].map((m) => m.to);
  if (new Set(destinations).size !== destinations.length) throw new Error(MOVE_COLLIDE);
  const dstNotePaths = new Set(dstNotes.map((n) => n.relPath));
  const dstFilePaths = new Set(dstFiles.map((f) => f.relPath));
  if (noteMoves.some((m) => dstNotePaths.has(m.to)) || fileMoves.some((m) => dstFilePaths.has(m.to))) throw new Error(MOVE_EXISTS);

  const copiedNotes: string[] = [];
  const copiedFiles: string[] = [];
  try {
    for (const m of noteMoves) {
      const doc = await src.readNote(m.from);
      await dst.saveNote({ relPath: m.to, meta: doc.meta, blocks: doc.blocks ?? [], markdownBody: doc.markdownBody, header: doc.header ?? null });
      copiedNotes.push(m.to);
    }
    for (const m of fileMoves) {
      const data = await src.readFileData(m.from);
      await dst.writeBinaryFile(m.to, data.base64);
      copiedFiles.push(m.to);
    }
  } catch (e) {
    await Promise.all([...copiedNotes.map((p) => dst.deleteNote(p).catch(() => {})), ...copiedFiles.map((p) => dst.deleteFile(p).catch(() => {}))]);
    throw e;
  }
  for (const m of noteMoves) await src.deleteNote(m.from).catch(() => {});
  for (const m of fileMoves) await src.deleteFile(m.from).catch(() => {});

  await Promise.all([
    queryClient.invalidateQueries({ queryKey: keys.noteLists }),
    queryClient.invalidateQueries({ queryKey: keys.fileLists }),
    queryClient.invalidateQueries({ queryKey: keys.folderLists }),
    queryClient.invalidateQueries({ queryKey: keys.linkIndex(args.sourceRoot) }),
    queryClient.invalidateQueries({ queryKey: keys.linkIndex(args.destRoot) }),
  ]);
  return [...noteMoves, ...fileMoves];
}
