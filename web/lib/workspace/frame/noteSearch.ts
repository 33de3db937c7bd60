// The full-text note search a feature provides to the views that find notes by their text (the
// command palette): in a folder, the best matches of a query with a snippet each.
import { createRegistry } from "./registry";

export interface NoteSearchHit {
  relPath: string;
  name: string;
  snippet?: string;
}

export interface NoteSearch {
  id: string;
  search(root: string, query: string, limit: number): Promise<NoteSearchHit[]>;
}

export const noteSearches = createRegistry<NoteSearch>();

export function registerNoteSearch(search: NoteSearch): () => void {
  return noteSearches.register(search);
}
