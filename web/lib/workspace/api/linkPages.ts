// The back end's link index read page by page: each answer is bounded, and a page read while
// the index changed starts the reading over (at most a few times; the last reading stands).
import type { LinkIndexEntry, NoteDigestEntry } from "./types";

export interface IndexPage<T> {
  version: number;
  total: number;
  offset: number;
  notes: T[];
}
export type LinkIndexPage = IndexPage<LinkIndexEntry>;
export type NoteDigestPage = IndexPage<NoteDigestEntry>;

/** Notes per page asked for: the back end's own bound. */
export const LINK_INDEX_PAGE = 5000;

export async function readLinkIndexPages<T = LinkIndexEntry>(page: (offset: number, limit: number) => Promise<IndexPage<T>>): Promise<T[]> {
  let notes: T[] = [];
  for (let attempt = 0; attempt < 3; attempt++) {
    const first = await page(0, LINK_INDEX_PAGE);
    notes = [...first.notes];
    let changed = false;
    while (notes.length < first.total) {
      const next = await page(notes.length, LINK_INDEX_PAGE);
      if (next.notes.length === 0) break;
      notes.push(...next.notes);
      if (next.version !== first.version) changed = true;
    }
    if (!changed) return notes;
  }
  return notes;
}
