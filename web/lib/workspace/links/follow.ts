// Following a wiki link: the target, normalised, is looked up among the indexed notes (name,
// title, path) and the listed files (name, path); a miss opens a new draft named after it.
import { linkKey } from "../linkIndex";
import type { DocRef } from "../tabs/docRef";
import { openNewNote } from "../tabs/newNote";
import { openDocument } from "../tabs/store";

export interface LinkNote {
  relPath: string;
  name: string;
  title?: string;
}

export interface LinkFile {
  relPath: string;
  name: string;
}

/**
 * Normalised target → path: for every note its name and title (an earlier entry is kept) and its
 * path (always written), then for every file its name (kept) and its path (always written).
 */
export function linkTargetMap(notes: Iterable<LinkNote>, files: Iterable<LinkFile>): Map<string, string> {
  const map = new Map<string, string>();
  const keep = (text: string | undefined, path: string) => {
    if (!text) return;
    const key = linkKey(text);
    if (key !== "" && !map.has(key)) map.set(key, path);
  };
  const write = (path: string) => map.set(linkKey(path), path);
  for (const n of notes) {
    keep(n.name, n.relPath);
    keep(n.title, n.relPath);
    write(n.relPath);
  }
  for (const f of files) {
    keep(f.name, f.relPath);
    write(f.relPath);
  }
  return map;
}

/** The path a link's target leads to, or null when nothing is named so. */
export function followTarget(target: string, map: ReadonlyMap<string, string>): string | null {
  const key = linkKey(target);
  return key === "" ? null : (map.get(key) ?? null);
}

export interface LinkSources {
  notes: readonly LinkNote[];
  files: readonly LinkFile[];
  /** The paths of the listed notes, for naming a draft. */
  notePaths: readonly string[];
}

/** Follows a link of `root`: opens what it names in a tab, else a new draft named after the target. */
export function followLink(root: string, target: string, sources: LinkSources): DocRef {
  const hit = followTarget(target, linkTargetMap(sources.notes, sources.files));
  if (hit != null) {
    const note = sources.notes.find((n) => n.relPath === hit);
    const ref = { root, relPath: hit };
    openDocument(ref, note ? { name: note.title || note.name } : {});
    return ref;
  }
  return openNewNote(root, sources.notePaths, { name: target });
}
