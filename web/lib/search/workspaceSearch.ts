// Search over every folder open in the window: each folder's hits come ranked from the back end's
// full-text index (asked for only while the search is open), or, where the back end keeps none
// (the browser's own storage), from this search run over a scan of the folder; the folders' hits
// are merged by score.
import { useQueries, type QueryClient } from "@tanstack/react-query";
import { useMemo, useRef } from "react";

import { isSecretFrontMatter } from "@/lib/secret";
import { getWorkspaceApi, parseFrontMatter, workspaceKeys, type ScanEntry } from "@/lib/workspace";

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

/** What search reads of a folder's notes. */
export interface NoteIndex {
  notes: Record<string, SearchableNote>;
}

/** The notes of an index, in index order. */
export function indexNotes(index: NoteIndex): Iterable<SearchableNote> {
  return Object.values(index.notes);
}

/** A scan as search reads it: each note's title (the front matter's, else its name) and body (empty for a secret note). */
export function searchableNotes(entries: readonly ScanEntry[]): SearchableNote[] {
  return entries.map((e) => {
    const { data, body } = parseFrontMatter(e.text);
    const title = typeof data.title === "string" && data.title !== "" ? data.title : e.name;
    return { relPath: e.relPath, name: e.name, title, text: isSecretFrontMatter(data) ? "" : body };
  });
}

/** A search that a later one of the same folder replaced before it was asked: it is not asked. */
export class SupersededSearch extends Error {
  constructor() {
    super("superseded by a later search");
  }
}

interface Job {
  ask: () => Promise<SearchHit[]>;
  resolve: (hits: SearchHit[]) => void;
  reject: (error: unknown) => void;
}
interface Lane {
  busy: boolean;
  waiting: Job | null;
}
const lanes = new Map<string, Lane>();

function start(lane: Lane, job: Job): void {
  lane.busy = true;
  Promise.resolve()
    .then(job.ask)
    .then(job.resolve, job.reject)
    .finally(() => {
      const next = lane.waiting;
      lane.waiting = null;
      lane.busy = false;
      if (next) start(lane, next);
    });
}

/**
 * `ask` run once no search of the folder `lane` is on its way: keys typed while the back end
 * counts one query do not queue up behind it; only the last of them is asked next, and those it
 * replaced fail with SupersededSearch (their hits would never be shown).
 */
export function oneSearchAtATime(lane: string, ask: () => Promise<SearchHit[]>): Promise<SearchHit[]> {
  let l = lanes.get(lane);
  if (!l) lanes.set(lane, (l = { busy: false, waiting: null }));
  const kept = l;
  return new Promise<SearchHit[]>((resolve, reject) => {
    const job = { ask, resolve, reject };
    if (!kept.busy) return start(kept, job);
    kept.waiting?.reject(new SupersededSearch());
    kept.waiting = job;
  });
}

/** The hits of `query` in the folder `root`, best first: from the back end's index where it keeps one. */
export async function searchFolder(root: string, query: string, limit: number): Promise<SearchHit[]> {
  if (queryTerms(query).length === 0) return [];
  const api = getWorkspaceApi(root);
  if (api.searchText) {
    const searchText = api.searchText.bind(api);
    return oneSearchAtATime(root, () => searchText(query, limit));
  }
  return searchNotes(searchableNotes(await api.scan()), query, limit);
}

/** The folders' hits (a folder without them skipped), in the folders' order, merged by score (stable). */
export function mergeFolderHits(folders: ReadonlyArray<SearchFolder & { hits: readonly SearchHit[] | undefined }>): WorkspaceHit[] {
  const all: WorkspaceHit[] = [];
  for (const f of folders) {
    for (const hit of f.hits ?? []) all.push({ ...hit, root: f.root, folderName: f.name });
  }
  return all.sort((a, b) => b.score - a.score);
}

/** The hits of every folder whose index is loaded, in the folders' order, merged by score (stable). */
export function searchFolders(folders: ReadonlyArray<SearchFolder & { index: NoteIndex | undefined }>, query: string): WorkspaceHit[] {
  if (queryTerms(query).length === 0) return [];
  return mergeFolderHits(folders.map((f) => ({ ...f, hits: f.index ? searchNotes(indexNotes(f.index), query, FOLDER_LIMIT) : undefined })));
}

/** The list of the last render while its items are the same (by identity). */
function useSameList<T>(list: T[]): T[] {
  const last = useRef(list);
  const prev = last.current;
  if (prev.length !== list.length || list.some((x, i) => x !== prev[i])) last.current = list;
  return last.current;
}

/** The cache key of a folder's hits: under the folder's index key, so that what refreshes the index refreshes them. */
export const searchKey = (root: string, query: string) => [...workspaceKeys.linkIndex(root), "search", query] as const;

const folderQuery = (root: string, query: string) => ({
  queryKey: searchKey(root, query),
  queryFn: () => searchFolder(root, query, FOLDER_LIMIT),
  staleTime: 5_000,
});

/**
 * Asks for the hits of `query` over `folders` at once (from the key that typed it), so that the
 * back end counts while the page draws the new query; the search hook then finds them asked.
 */
export function startWorkspaceSearch(client: QueryClient, folders: readonly SearchFolder[], query: string): void {
  if (queryTerms(query).length === 0) return;
  for (const f of folders) if (f.root !== "") void client.prefetchQuery(folderQuery(f.root, query));
}

/**
 * The hits of `query` over `folders`, asked for only while `open`; `loading` tells that some
 * folder's hits are still on their way. The hits shown are always those of one query, `query`
 * answering which one (marked with its terms): while the folders count a query typed, the hits of
 * the query before stay (the list changes once, when the new ones come, as a search over notes
 * held in the page does); with none before, the folders that answered already show theirs.
 */
export function useWorkspaceSearch(
  folders: readonly SearchFolder[],
  query: string,
  open: boolean,
): { hits: WorkspaceHit[]; loading: boolean; query: string } {
  const blank = queryTerms(query).length === 0;
  const results = useQueries({
    queries: folders.map((f) => ({ ...folderQuery(f.root, query), enabled: open && !blank && f.root !== "" })),
  });
  const answers = useSameList(results.map((r) => r.data));
  const loading = open && !blank && results.some((r) => r.isFetching);
  const hits = useMemo(
    () => (blank ? [] : mergeFolderHits(folders.map((f, i) => ({ ...f, hits: answers[i] })))),
    [blank, folders, answers],
  );
  const answered = blank || results.every((r, i) => folders[i]?.root === "" || r.data !== undefined || r.isError);
  const held = useRef<{ hits: WorkspaceHit[]; query: string }>({ hits: [], query: "" });
  if (!open) held.current = { hits: [], query: "" };
  else if (answered) held.current = { hits, query };
  else if (held.current.hits.length > 0) return { hits: held.current.hits, loading, query: held.current.query };
  return { hits, loading, query };
}
