// The full-text note search a feature provides to the views that find notes by their text (the
// command palette): over a folder's note index, the best matches of a query with a snippet each.
import type { IndexedNote } from "../data";
import { createRegistry } from "./registry";

export interface NoteSearchHit {
  relPath: string;
  name: string;
  snippet?: string;
}

export interface NoteSearch {
  id: string;
  search(notes: readonly IndexedNote[], query: string, limit?: number): NoteSearchHit[];
}

export const noteSearches = createRegistry<NoteSearch>();

export function registerNoteSearch(search: NoteSearch): () => void {
  return noteSearches.register(search);
}
