// The link index of a root: every note with its outgoing wiki links, and the backlinks of every
// note. Built from a scan of the root; a note save patches it in place.
import type { ScanEntry } from "../api/types";
import { noteStem, parseFrontMatter } from "../note";

export interface Link {
  /** The target as written. */
  target: string;
  alias?: string;
  /** The resolved note, or null. */
  relPath: string | null;
  via?: "comment";
}

export interface IndexedNote {
  relPath: string;
  name: string;
  title: string;
  outgoing: Link[];
  text: string;
  downloaded: boolean;
}

export interface LinkIndex {
  notes: Record<string, IndexedNote>;
  /** Target relPath → relPaths of the notes that link to it, in discovery order. */
  backlinks: Record<string, string[]>;
}

function decodeSegment(s: string): string {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

/** How link targets, relPaths, stems and titles are compared. */
export function linkKey(text: string): string {
  const path = text.trim().replace(/\\/g, "/").split("/").map(decodeSegment).join("/");
  return path
    .normalize("NFC")
    .replace(/^(\.\/)+/, "")
    .replace(/\/{2,}/g, "/")
    .replace(/\.md$/i, "")
    .trim()
    .toLowerCase();
}

const WIKI_LINK = /!?\[\[([^\]|\r\n]+?)(?:\|([^\]\r\n]*))?\]\]/g;

/** The wiki links (and embeds) of a text. */
export function wikiLinks(text: string): Array<{ target: string; alias?: string }> {
  const out: Array<{ target: string; alias?: string }> = [];
  for (const m of text.matchAll(WIKI_LINK)) {
    const target = m[1].trim();
    if (!target) continue;
    const alias = m[2]?.trim();
    out.push(alias ? { target, alias } : { target });
  }
  return out;
}

type Lookup = Map<string, string>;

function lookupOf(notes: Iterable<{ relPath: string; title: string }>): Lookup {
  const lookup: Lookup = new Map();
  for (const n of notes) {
    for (const k of [noteStem(n.relPath), n.relPath, n.title]) lookup.set(linkKey(k), n.relPath);
  }
  return lookup;
}

function resolveLinks(body: string, lookup: Lookup): Link[] {
  return wikiLinks(body).map((l) => ({ ...l, relPath: lookup.get(linkKey(l.target)) ?? null }));
}

function addBacklink(backlinks: Record<string, string[]>, target: string, from: string): void {
  const list = (backlinks[target] ??= []);
  if (!list.includes(from)) list.push(from);
}

/** Builds the index of one root's scan. A secret note's body counts as empty. */
export function buildLinkIndex(entries: readonly ScanEntry[]): LinkIndex {
  const parsed = entries.map((e) => {
    const { data, body } = parseFrontMatter(e.text);
    const secret = typeof data.secret === "string" && data.secret !== "";
    const title = typeof data.title === "string" && data.title !== "" ? data.title : e.name;
    return { entry: e, title, body: secret ? "" : body };
  });
  const lookup = lookupOf(parsed.map((p) => ({ relPath: p.entry.relPath, title: p.title })));
  const index: LinkIndex = { notes: {}, backlinks: {} };
  for (const { entry, title, body } of parsed) {
    const outgoing = resolveLinks(body, lookup);
    index.notes[entry.relPath] = {
      relPath: entry.relPath,
      name: entry.name,
      title,
      outgoing,
      text: body,
      downloaded: entry.downloaded,
    };
    for (const l of outgoing) if (l.relPath && l.relPath !== entry.relPath) addBacklink(index.backlinks, l.relPath, entry.relPath);
  }
  return index;
}

/**
 * The index after `relPath` was saved with `body`: its text and outgoing links replaced, its
 * backlink entries rebuilt. Null when the note is not indexed under the same `title`
 * (the index must then be rebuilt).
 */
export function patchLinkIndex(index: LinkIndex, relPath: string, title: string, body: string): LinkIndex | null {
  const note = index.notes[relPath];
  if (!note || note.title !== title) return null;
  const outgoing = resolveLinks(body, lookupOf(Object.values(index.notes)));
  const backlinks: Record<string, string[]> = {};
  for (const [target, from] of Object.entries(index.backlinks)) {
    const kept = from.filter((p) => p !== relPath);
    if (kept.length > 0) backlinks[target] = kept;
  }
  for (const l of outgoing) if (l.relPath && l.relPath !== relPath) addBacklink(backlinks, l.relPath, relPath);
  return { notes: { ...index.notes, [relPath]: { ...note, text: body, outgoing } }, backlinks };
}
