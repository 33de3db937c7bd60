// The command palette's notes: with a blank query the focused folder's notes in listing order,
// else the hits of the provided full-text search in the folder (or, without one, the notes whose
// name or title holds the query).
import type { IndexedNote, LinkIndex, NoteEntry, NoteSearchHit } from "@/lib/workspace";

/** A folder can hold many thousands of notes; the list without a query shows the first ones. */
export const LISTED_NOTES_LIMIT = 100;
/** Hits shown for a query. */
export const NOTE_HITS_LIMIT = 30;

/** Without a search provided: the notes whose name or title holds the query, case-insensitively. */
function namesHolding(notes: readonly IndexedNote[], query: string, limit: number): NoteSearchHit[] {
  const q = query.toLowerCase();
  const out: NoteSearchHit[] = [];
  for (const n of notes) {
    if (out.length >= limit) break;
    if (n.name.toLowerCase().includes(q) || n.title.toLowerCase().includes(q)) out.push({ relPath: n.relPath, name: n.name });
  }
  return out;
}

/**
 * `searched`: the hits of the provided search for the query (undefined while they have not come,
 * null when no search is provided, and the names in the index are looked at instead).
 */
export function paletteNotes(
  query: string,
  listed: readonly NoteEntry[] | undefined,
  index: LinkIndex | undefined,
  searched: readonly NoteSearchHit[] | null | undefined,
): NoteSearchHit[] {
  const q = query.trim();
  if (!q) return (listed ?? []).slice(0, LISTED_NOTES_LIMIT).map((n) => ({ relPath: n.relPath, name: n.name }));
  if (searched !== null) return searched ? [...searched] : [];
  if (!index) return [];
  return namesHolding(Object.values(index.notes), q, NOTE_HITS_LIMIT);
}
