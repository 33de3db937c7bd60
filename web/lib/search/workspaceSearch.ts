// Search over every folder open in the window: each folder's note index (the shared index query,
// asked for only while the search is open and fresh for a minute), searched per folder and merged
// by score.
import { useQueries } from "@tanstack/react-query";
import { useMemo, useRef } from "react";

import { type LinkIndex, workspaceQueries } from "@/lib/workspace";

import { queryTerms, searchNotes, type SearchHit, type SearchableNote } from "./score";

export interface SearchFolder {
  root: string;
  name: string;
}

export interface WorkspaceHit extends SearchHit {
  root: string;
  folderName: string;
}

/** Hits per folder in the modal. */
export const FOLDER_LIMIT = 50;

/** What search reads of a folder's note index (the link index has more). */
export interface NoteIndex {
  notes: Record<string, SearchableNote>;
}

/** The notes of an index, in index order. */
export function indexNotes(index: NoteIndex): Iterable<SearchableNote> {
  return Object.values(index.notes);
}

/** The hits of every folder whose index is loaded, in the folders' order, merged by score (stable). */
export function searchFolders(folders: ReadonlyArray<SearchFolder & { index: NoteIndex | undefined }>, query: string): WorkspaceHit[] {
  if (queryTerms(query).length === 0) return [];
  const all: WorkspaceHit[] = [];
  for (const f of folders) {
    if (!f.index) continue;
    for (const hit of searchNotes(indexNotes(f.index), query, FOLDER_LIMIT)) all.push({ ...hit, root: f.root, folderName: f.name });
  }
  return all.sort((a, b) => b.score - a.score);
}

/** The list of the last render while its items are the same (by identity). */
function useSameList<T>(list: T[]): T[] {
  const last = useRef(list);
  const prev = last.current;
  if (prev.length !== list.length || list.some((x, i) => x !== prev[i])) last.current = list;
  return last.current;
}

/**
 * The hits of `query` over `folders`. The indexes are asked for only while `open`; `loading`
 * tells that some of them is still being built while open. Every query is searched as it comes,
 * so that the hits shown are always those of the query shown (marked with its terms).
 */
export function useWorkspaceSearch(folders: readonly SearchFolder[], query: string, open: boolean): { hits: WorkspaceHit[]; loading: boolean } {
  const results = useQueries({
    queries: folders.map((f) => ({ ...workspaceQueries.linkIndex(f.root), enabled: open && f.root !== "" })),
  });
  const indexes = useSameList(results.map((r) => r.data as LinkIndex | undefined));
  const loading = open && results.some((r) => r.isFetching);
  const hits = useMemo(
    () =>
      searchFolders(
        folders.map((f, i) => ({ ...f, index: indexes[i] })),
        query,
      ),
    [query, folders, indexes],
  );
  return { hits, loading };
}
