// Quick open's entries: every note and file of every folder of the workspace, the newest first
// with no query, else ranked by the fuzzy score of the query against the name and (for less) the
// path.
import type { FileEntry, FileKind, NoteEntry } from "@/lib/workspace";

import { fuzzyScore } from "./fuzzy";

export interface QuickOpenItem {
  root: string;
  folderName: string;
  relPath: string;
  name: string;
  /** "note" for a note, else the file's kind. */
  kind: "note" | FileKind;
  modifiedMs: number;
}

/** At most this many entries are shown. */
export const QUICK_OPEN_LIMIT = 50;
/** A match on the path alone counts this much less than the same match on the name. */
export const PATH_PENALTY = 15;

export interface FolderListing {
  root: string;
  name: string;
  notes?: readonly NoteEntry[];
  files?: readonly FileEntry[];
}

/** The entries of the folders' note and file listings, folder by folder. */
export function quickOpenItems(folders: readonly FolderListing[]): QuickOpenItem[] {
  const out: QuickOpenItem[] = [];
  for (const f of folders) {
    for (const n of f.notes ?? []) out.push({ root: f.root, folderName: f.name, relPath: n.relPath, name: n.name, kind: "note", modifiedMs: n.modifiedMs });
    for (const e of f.files ?? []) out.push({ root: f.root, folderName: f.name, relPath: e.relPath, name: e.name, kind: e.kind, modifiedMs: e.modifiedMs });
  }
  return out;
}

/** Items with their texts lower-cased once, so that each keystroke only scores. */
export interface PreparedItems {
  items: readonly QuickOpenItem[];
  lowerNames: readonly string[];
  lowerPaths: readonly string[];
}

export function prepareItems(items: readonly QuickOpenItem[]): PreparedItems {
  return { items, lowerNames: items.map((i) => i.name.toLowerCase()), lowerPaths: items.map((i) => i.relPath.toLowerCase()) };
}

/** The score of an item: the better of its name's and its path's (less the penalty), or null. */
export function itemScore(query: string, item: QuickOpenItem, lowerName = item.name.toLowerCase(), lowerPath = item.relPath.toLowerCase(), lowerQuery = query.toLowerCase()): number | null {
  const byName = fuzzyScore(query, item.name, lowerName, lowerQuery);
  const byPath = fuzzyScore(query, item.relPath, lowerPath, lowerQuery);
  if (byName == null && byPath == null) return null;
  return Math.max(byName ?? -Infinity, byPath == null ? -Infinity : byPath - PATH_PENALTY);
}

/** Best first: the higher score, then the newer. */
const better = (sa: number, ma: number, sb: number, mb: number) => sa > sb || (sa === sb && ma > mb);

/**
 * The entries to show for `query`: with a blank query the `limit` most recently modified; else
 * the matching ones by score, highest first, ties newest first, cut to `limit`. Keeps only the
 * best `limit` while it scores, so a keystroke over many files sorts no more than that.
 */
export function rankQuickOpen(prepared: PreparedItems | readonly QuickOpenItem[], query: string, limit = QUICK_OPEN_LIMIT): QuickOpenItem[] {
  const p = "items" in prepared ? prepared : prepareItems(prepared);
  const { items } = p;
  const q = query.trim();
  const lq = q.toLowerCase();
  // the kept best, worst last
  const top: Array<{ item: QuickOpenItem; score: number }> = [];
  const offer = (item: QuickOpenItem, score: number) => {
    if (top.length === limit) {
      const worst = top[top.length - 1];
      if (!better(score, item.modifiedMs, worst.score, worst.item.modifiedMs)) return;
      top.pop();
    }
    let at = top.length;
    while (at > 0 && better(score, item.modifiedMs, top[at - 1].score, top[at - 1].item.modifiedMs)) at--;
    top.splice(at, 0, { item, score });
  };
  if (limit <= 0) return [];
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    if (q === "") {
      offer(item, 0);
      continue;
    }
    const score = itemScore(q, item, p.lowerNames[i], p.lowerPaths[i], lq);
    if (score != null) offer(item, score);
  }
  return top.map((t) => t.item);
}
