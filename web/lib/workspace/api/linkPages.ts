// The back end's link index read page by page: each answer is bounded, and a page read while
// the index changed starts the reading over (at most a few times; the last reading stands).
import type { LinkIndexEntry } from "./types";

export interface LinkIndexPage {
  version: number;
  total: number;
  offset: number;
  notes: LinkIndexEntry[];
}

/** Notes per page asked for: the back end's own bound. */
export const LINK_INDEX_PAGE = 5000;

export async function readLinkIndexPages(page: (offset: number, limit: number) => Promise<LinkIndexPage>): Promise<LinkIndexEntry[]> {
  let notes: LinkIndexEntry[] = [];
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
