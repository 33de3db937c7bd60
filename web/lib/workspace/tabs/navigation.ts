// Opening documents by name: wiki links, daily notes, notes dropped from the system, and the
// rename of a note or a text file through its title.
import type { QueryClient } from "@tanstack/react-query";

import { normalizeRelPath } from "@/lib/paths";
import { createNote, importFiles, renameFile, renameNote, saveNote, type ImportedFile } from "@/lib/workspace/data";

import { rewriteLinksAfterMoves } from "../links";
import { newNoteContent, noteStem } from "../note";
import { stemOf, type DocRef } from "./docRef";
import { hasDraft } from "./drafts";
import { cleanNoteName, openNewNote } from "./newNote";
import { fanOutRename } from "./references";
import { openDocument } from "./store";

const nfc = (s: string) => s.normalize("NFC").trim();

/** "Daily/YYYY-MM-DD.md" of a local date. */
export function dailyNotePath(date: Date): string {
  const y = String(date.getFullYear()).padStart(4, "0");
  const m = String(date.getMonth() + 1).padStart(2, "0");
  const d = String(date.getDate()).padStart(2, "0");
  return `Daily/${y}-${m}-${d}.md`;
}

/** Opens the daily note of `date`: the note when it exists (or is a draft already), else a new draft. */
export function openDailyNote(root: string, date: Date, notePaths: readonly string[]): DocRef {
  const relPath = dailyNotePath(date);
  const ref = { root, relPath };
  const key = normalizeRelPath(relPath);
  if (notePaths.some((p) => normalizeRelPath(p) === key) || hasDraft(ref)) {
    openDocument(ref);
    return ref;
  }
  return openNewNote(root, notePaths, { name: noteStem(relPath), folder: "Daily" });
}

export interface LinkTarget {
  relPath: string;
  name: string;
  title?: string;
}

/** The note a wiki link names: by name, title or path (with or without ".md"), compared in NFC. */
export function findWikiTarget(target: string, notes: readonly LinkTarget[]): LinkTarget | null {
  const want = nfc(target);
  if (want === "") return null;
  const path = normalizeRelPath(want);
  return (
    notes.find((n) => {
      const p = normalizeRelPath(n.relPath);
      return p === path || p === `${path}.md` || nfc(n.name) === want || (n.title != null && nfc(n.title) === want);
    }) ?? null
  );
}

/** Follows a wiki link: opens the matching note, else a new note of that name. */
export function openWikiLink(root: string, target: string, notes: readonly LinkTarget[]): DocRef {
  const hit = findWikiTarget(target, notes);
  if (hit) {
    const ref = { root, relPath: hit.relPath };
    openDocument(ref, { name: hit.title || hit.name });
    return ref;
  }
  return openNewNote(
    root,
    notes.map((n) => n.relPath),
    { name: target },
  );
}

/** A file dropped from the system: its name, text and bytes (a DOM File serves). */
export interface DroppedFile extends ImportedFile {
  text(): Promise<string>;
}

const MARKDOWN = /\.(md|markdown|mdx)$/i;

/** Where files dropped from the system go: a folder of a root, and whether the first one opens. */
export interface DropDestination {
  root: string;
  /** The folder they land in; "" is the root itself. */
  folder: string;
  open: boolean;
}

/**
 * The destination of a drop on the main area: the attachment folder (`attachmentFolder`, beside
 * the note) of the note open in the editor, where nothing opens; without one the main root, where
 * the first created document opens.
 */
export function dropDestination(mainRoot: string, inEditor: DocRef | null, attachmentFolder: string): DropDestination {
  if (!inEditor) return { root: mainRoot, folder: "", open: true };
  const slash = inEditor.relPath.lastIndexOf("/");
  const noteDir = slash >= 0 ? inEditor.relPath.slice(0, slash) : "";
  const folder = [noteDir, attachmentFolder.replace(/^\/+|\/+$/g, "")].filter((s) => s !== "").join("/");
  return { root: inEditor.root, folder, open: false };
}

/**
 * Dropped files land in the destination's folder: Markdown files become new notes named after
 * the file (new front matter, the file's text as the body), other files are imported. When the
 * destination says so, the first created document opens. Answers the created paths in drop order.
 */
export async function importDroppedFiles(
  queryClient: QueryClient,
  root: string,
  files: readonly DroppedFile[],
  destination: { folder?: string; open?: boolean } = {},
): Promise<string[]> {
  const folder = destination.folder ?? "";
  const created: string[] = [];
  const others: DroppedFile[] = [];
  const order: Array<{ note: boolean; index: number }> = [];
  for (const file of files) {
    if (MARKDOWN.test(file.name)) {
      const name = cleanNoteName(file.name.replace(MARKDOWN, ""));
      const entry = await createNote(queryClient, root, { name, ...(folder ? { parentRelPath: `${folder}.md` } : {}) });
      const { meta } = newNoteContent(name);
      await saveNote(queryClient, root, { relPath: entry.relPath, meta, markdownBody: await file.text(), blocks: null });
      order.push({ note: true, index: created.length });
      created.push(entry.relPath);
    } else {
      order.push({ note: false, index: others.length });
      others.push(file);
    }
  }
  const imported = others.length > 0 ? await importFiles(queryClient, root, { files: others, ...(folder ? { destDir: folder } : {}) }) : [];
  const all = order.map((o) => (o.note ? created[o.index] : imported[o.index])).filter((p): p is string => p != null);
  if (all.length > 0 && (destination.open ?? true)) openDocument({ root, relPath: all[0] });
  return all;
}

export type TitleRename = "same" | "taken" | "renamed";

/**
 * Renames a note after its title was edited: the clean title plus ".md" in the same folder. The
 * same path only saves; a path that exists or is a pending draft refuses the rename; otherwise the
 * note is saved, renamed, every store follows, the new path shows in the focused pane and the
 * links of every note to it follow.
 */
export async function renameNoteByTitle(
  queryClient: QueryClient,
  mainRoot: string,
  ref: DocRef,
  title: string,
  notePaths: readonly string[],
  save: () => Promise<void> = async () => {},
): Promise<TitleRename> {
  const slash = ref.relPath.lastIndexOf("/");
  const folder = slash >= 0 ? ref.relPath.slice(0, slash + 1) : "";
  const to = `${folder}${cleanNoteName(title)}.md`;
  if (normalizeRelPath(to) === normalizeRelPath(ref.relPath)) {
    await save();
    return "same";
  }
  const key = normalizeRelPath(to);
  if (notePaths.some((p) => normalizeRelPath(p) === key) || hasDraft({ root: ref.root, relPath: to })) return "taken";
  await save();
  await renameNote(queryClient, ref.root, { from: ref.relPath, to });
  await fanOutRename(mainRoot, ref.root, [{ from: ref.relPath, to }]);
  openDocument({ root: ref.root, relPath: to });
  await rewriteLinksAfterMoves(queryClient, ref.root, [{ from: ref.relPath, to }]);
  return "renamed";
}

/**
 * Renames a text file after its title (its name without the extension) was edited: the clean
 * title plus the old extension, in the same folder. The same path does nothing; a path among
 * `filePaths` refuses the rename; otherwise the file is renamed, every store follows and the new
 * path shows in the focused pane.
 */
export async function renameFileByTitle(
  queryClient: QueryClient,
  mainRoot: string,
  ref: DocRef,
  title: string,
  filePaths: readonly string[],
): Promise<TitleRename> {
  const slash = ref.relPath.lastIndexOf("/");
  const folder = slash >= 0 ? ref.relPath.slice(0, slash + 1) : "";
  const name = ref.relPath.slice(slash + 1);
  const extension = name.slice(stemOf(ref.relPath).length);
  const to = `${folder}${cleanNoteName(title)}${extension}`;
  if (normalizeRelPath(to) === normalizeRelPath(ref.relPath)) return "same";
  const key = normalizeRelPath(to);
  if (filePaths.some((p) => normalizeRelPath(p) === key)) return "taken";
  await renameFile(queryClient, ref.root, { from: ref.relPath, to });
  await fanOutRename(mainRoot, ref.root, [{ from: ref.relPath, to }]);
  openDocument({ root: ref.root, relPath: to });
  return "renamed";
}
