// New notes: a free name beside the notes and drafts of the folder, opened as a pending draft
// that is written only once the editor saves a non-empty body.
import type { QueryClient } from "@tanstack/react-query";

import { normalizeRelPath } from "@/lib/paths";
import { createNote, saveNote } from "@/lib/workspace/data";

import { cleanTitle, newNoteContent, noteFolder, noteStem } from "../note";
import type { DocRef } from "./docRef";
import { discardDraft, draftPaths, getDraft, setDraft } from "./drafts";
import { moveOpenDocument, openDocument } from "./store";

/** The name of a new note: unsafe characters removed, white space collapsed, trimmed; "Untitled" when empty. */
export function cleanNoteName(name: string | null | undefined): string {
  return cleanTitle(name ?? "");
}

/**
 * The path of a new note named `name` in `folder` (a folder given with a final ".md" loses it):
 * name.md, then name-1.md, name-2.md, … while the path is taken.
 */
export function newNotePath(name: string | null | undefined, folder: string | null | undefined, taken: Iterable<string>): string {
  const base = cleanNoteName(name);
  const dir = noteFolder(folder);
  const used = new Set([...taken].map(normalizeRelPath));
  for (let n = 0; ; n++) {
    const file = `${n === 0 ? base : `${base}-${n}`}.md`;
    const path = dir ? `${dir}/${file}` : file;
    if (!used.has(normalizeRelPath(path))) return path;
  }
}

/** Opens a new note of `root` as a pending draft; `notePaths` are the paths in the note listing. */
export function openNewNote(root: string, notePaths: readonly string[], options: { name?: string; folder?: string } = {}): DocRef {
  const taken = [...notePaths, ...draftPaths(root).map((r) => r.relPath)];
  const relPath = newNotePath(options.name, options.folder, taken);
  const ref = { root, relPath };
  const title = noteStem(relPath);
  setDraft(ref, { realPath: relPath, meta: { title }, blocks: null, markdown: "", creating: false });
  openDocument(ref, { name: title });
  return ref;
}

/**
 * Writes a pending draft once its body is not empty: creates the note under the draft's name in
 * its folder, sets its front matter (new id, title, created and updated) and writes the body.
 * When the created path differs (the name was taken meanwhile) the tab and panes move to it.
 * Answers the created path, or null when nothing was written.
 */
export async function commitDraft(queryClient: QueryClient, ref: DocRef, body: string, blocks: unknown[] | null = null): Promise<string | null> {
  const draft = getDraft(ref);
  if (!draft || draft.creating || body.trim() === "") return null;
  setDraft(ref, { ...draft, markdown: body, blocks, creating: true });
  const slash = draft.realPath.lastIndexOf("/");
  const folder = slash >= 0 ? draft.realPath.slice(0, slash) : "";
  // A title typed before the first save names the file.
  const name = draft.meta.title && draft.meta.title !== noteStem(draft.realPath) ? cleanTitle(draft.meta.title) : noteStem(draft.realPath);
  try {
    const entry = await createNote(queryClient, ref.root, { name, ...(folder ? { parentRelPath: `${folder}.md` } : {}) });
    const { meta } = newNoteContent(draft.meta.title || name);
    await saveNote(queryClient, ref.root, { relPath: entry.relPath, meta, markdownBody: body, blocks });
    discardDraft(ref);
    if (normalizeRelPath(entry.relPath) !== normalizeRelPath(ref.relPath)) {
      moveOpenDocument(ref.root, ref.relPath, entry.relPath);
    }
    return entry.relPath;
  } catch (e) {
    const current = getDraft(ref);
    if (current) setDraft(ref, { ...current, creating: false });
    throw e;
  }
}
