// The link index of a root: every note with its outgoing wiki links, the backlinks of every
// note, and the lookup that resolves a target by a note's stem, path or title. Made from the
// back end's index of the root (which reads the notes there: the page never holds their texts)
// or, where the back end keeps none, built from a scan; a note save patches it.
import type { LinkIndexEntry, ScanEntry } from "../api/types";
import { isSealedFrontMatter } from "../data/seal";
import { noteStem, parseFrontMatter } from "../note";
import { linkKey, wikiLinks } from "./keys";

export interface Link {
  /** The target as written. */
  target: string;
  alias?: string;
  /** The resolved note, or null. */
  relPath: string | null;
  /** For a link written in a text about the note, its source's id ("comment" for a comment on it). */
  via?: string;
}

export interface IndexedNote {
  relPath: string;
  name: string;
  title: string;
  outgoing: Link[];
  /** The body's length in UTF-16 code units; 0 for a sealed note. */
  textLength: number;
  /** 32-bit FNV-1a of the body's UTF-16 code units (8 hexadecimal digits); the empty body's for a sealed note. */
  textHash: string;
  downloaded: boolean;
  headings?: ReadonlyArray<{ level: number; text: string }>;
  tags?: readonly string[];
}

/** The body hash the index keeps (the same as the back end's). */
export function textHash(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619);
  return (h >>> 0).toString(16).padStart(8, "0");
}

export interface LinkIndex {
  notes: Record<string, IndexedNote>;
  /** Target relPath → relPaths of the notes that link to it, without repeats, in discovery order. */
  backlinks: Record<string, string[]>;
  /** Link key of every note's stem, relPath and title → its relPath (a later note wins a shared key). */
  lookup: ReadonlyMap<string, string>;
}

export const EMPTY_LINK_INDEX: LinkIndex = { notes: {}, backlinks: {}, lookup: new Map() };

function lookupOf(notes: Iterable<{ relPath: string; title: string }>): Map<string, string> {
  const lookup = new Map<string, string>();
  for (const n of notes) {
    for (const k of [noteStem(n.relPath), n.relPath, n.title]) lookup.set(linkKey(k), n.relPath);
  }
  return lookup;
}

/**
 * The note a target names, or null. A target that names no note as written is tried once more
 * without its "#" part, so a link to a heading of a note is a link to the note.
 */
export function resolveTarget(lookup: ReadonlyMap<string, string>, target: string): string | null {
  const hit = lookup.get(linkKey(target));
  if (hit != null) return hit;
  const hash = target.indexOf("#");
  if (hash <= 0) return null;
  const bare = target.slice(0, hash);
  return bare.trim() === "" ? null : (lookup.get(linkKey(bare)) ?? null);
}

/** The note a link target names in the index, or null. */
export function resolveLink(index: LinkIndex, target: string): string | null {
  return resolveTarget(index.lookup, target);
}

function resolveLinks(body: string, lookup: ReadonlyMap<string, string>): Link[] {
  return wikiLinks(body).map((l) => ({ ...l, relPath: resolveTarget(lookup, l.target) }));
}

/** The backlinks of `notes` (in their order), never a note's own. */
function backlinksOf(notes: Record<string, IndexedNote>): Record<string, string[]> {
  const backlinks: Record<string, string[]> = {};
  for (const note of Object.values(notes)) {
    for (const l of note.outgoing) {
      if (!l.relPath || l.relPath === note.relPath) continue;
      const list = (backlinks[l.relPath] ??= []);
      if (!list.includes(note.relPath)) list.push(note.relPath);
    }
  }
  return backlinks;
}

/** Builds the index of one root's scan. A sealed note's body counts as empty: no text, no links. */
export function buildLinkIndex(entries: readonly ScanEntry[]): LinkIndex {
  const parsed = entries.map((e) => {
    const { data, body } = parseFrontMatter(e.text);
    const title = typeof data.title === "string" && data.title !== "" ? data.title : e.name;
    return { entry: e, title, body: isSealedFrontMatter(data) ? "" : body };
  });
  const lookup = lookupOf(parsed.map((p) => ({ relPath: p.entry.relPath, title: p.title })));
  const notes: Record<string, IndexedNote> = {};
  for (const { entry, title, body } of parsed) {
    notes[entry.relPath] = {
      relPath: entry.relPath,
      name: entry.name,
      title,
      outgoing: resolveLinks(body, lookup),
      textLength: body.length,
      textHash: textHash(body),
      downloaded: entry.downloaded,
    };
  }
  return { notes, backlinks: backlinksOf(notes), lookup };
}

/** The index of the back end's entries (in the back end's order; links resolved there). */
export function linkIndexOf(entries: readonly LinkIndexEntry[]): LinkIndex {
  const notes: Record<string, IndexedNote> = {};
  for (const e of entries) {
    notes[e.relPath] = {
      relPath: e.relPath,
      name: e.name,
      title: e.title,
      outgoing: e.links.map((l) => (l.alias ? { target: l.target, alias: l.alias, relPath: l.relPath } : { target: l.target, relPath: l.relPath })),
      textLength: e.textLength,
      textHash: e.textHash,
      downloaded: e.downloaded,
      headings: e.headings,
      tags: e.tags,
    };
  }
  return { notes, backlinks: backlinksOf(notes), lookup: lookupOf(Object.values(notes)) };
}

/**
 * The index after `relPath` was saved with `body` (empty for a sealed note): its text and the
 * links of its body replaced (links from texts about it, such as comments, stay), the
 * backlinks made again. Null when the note is not indexed under the same `title`: the lookup
 * may have changed, so the index must be built again.
 */
export function patchLinkIndex(index: LinkIndex, relPath: string, title: string, body: string): LinkIndex | null {
  const note = index.notes[relPath];
  if (!note || note.title !== title) return null;
  const own = resolveLinks(body, index.lookup);
  const fromTexts = note.outgoing.filter((l) => l.via != null && !own.some((o) => o.relPath === l.relPath));
  const notes = { ...index.notes, [relPath]: { ...note, textLength: body.length, textHash: textHash(body), outgoing: [...own, ...fromTexts] } };
  return { notes, backlinks: backlinksOf(notes), lookup: index.lookup };
}

/** The notes that link to `relPath`. */
export function backlinksTo(index: LinkIndex, relPath: string): readonly string[] {
  return index.backlinks[relPath] ?? [];
}
