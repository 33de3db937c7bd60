// The reads of workspace data: one query definition per key, shared by the hooks, the
// imperative fetches and the change operations.
import { type QueryClient, replaceEqualDeep } from "@tanstack/react-query";

import { getWorkspaceApi } from "../api";
import type { FileData, FileEntry, NoteEntry } from "../api/types";
import { takeEarlyListing } from "./early";
import { workspaceKeys as keys, STALE_MS } from "./keys";
import { withLinkTexts } from "../frame/linkTexts";
import { buildLinkIndex, type LinkIndex, linkIndexOf } from "../linkIndex";
import { listingsKeptFresh } from "./watch";

/** The link index of `root`: the back end's where it keeps one, else built here from a scan. */
async function readLinkIndex(root: string): Promise<LinkIndex> {
  const api = getWorkspaceApi(root);
  return api.linkIndex ? linkIndexOf(await api.linkIndex()) : buildLinkIndex(await api.scan());
}

/** A listing stays fresh while the folder watching keeps it up (each change refreshes it), else for `ms`. */
const freshFor = (root: string, ms: number) => () => (listingsKeptFresh(root) ? Infinity : ms);

/**
 * A refetched link index that equals the cached one keeps the cached object (the cache's own
 * sharing stops at the look-up map), so views over it don't redraw after every refresh.
 */
export function shareLinkIndex(prev: unknown, next: unknown): unknown {
  const a = prev as LinkIndex | undefined;
  const b = next as LinkIndex;
  if (!a || !b) return next;
  const notes = replaceEqualDeep(a.notes, b.notes);
  const backlinks = replaceEqualDeep(a.backlinks, b.backlinks);
  const sameLookup = a.lookup.size === b.lookup.size && [...b.lookup].every(([k, v]) => a.lookup.get(k) === v);
  const lookup = sameLookup ? a.lookup : b.lookup;
  if (notes === a.notes && backlinks === a.backlinks && lookup === a.lookup) return a;
  return { ...b, notes, backlinks, lookup };
}

export const workspaceQueries = {
  noteList: (root: string) => ({
    queryKey: keys.noteList(root),
    queryFn: () => takeEarlyListing<NoteEntry[]>("notes", root) ?? getWorkspaceApi(root).listNotes(),
    staleTime: freshFor(root, STALE_MS.noteList),
    enabled: root !== "",
  }),
  note: (root: string, relPath: string) => ({
    queryKey: keys.note(root, relPath),
    queryFn: () => getWorkspaceApi(root).readNote(relPath),
    staleTime: STALE_MS.note,
    enabled: root !== "" && relPath !== "",
  }),
  linkIndex: (root: string) => ({
    queryKey: keys.linkIndex(root),
    queryFn: async () => withLinkTexts(await readLinkIndex(root), root),
    structuralSharing: shareLinkIndex,
    staleTime: freshFor(root, STALE_MS.linkIndex),
    enabled: root !== "",
  }),
  fileList: (root: string) => ({
    queryKey: keys.fileList(root),
    queryFn: () => takeEarlyListing<FileEntry[]>("files", root) ?? getWorkspaceApi(root).listFiles(),
    staleTime: freshFor(root, STALE_MS.fileList),
    enabled: root !== "",
  }),
  folderList: (root: string) => ({
    queryKey: keys.folderList(root),
    queryFn: () => takeEarlyListing<string[]>("folders", root) ?? getWorkspaceApi(root).listFolders(),
    staleTime: freshFor(root, STALE_MS.folderList),
    enabled: root !== "",
  }),
  fileData: (root: string, relPath: string) => ({
    queryKey: keys.fileData(root, relPath),
    queryFn: () => getWorkspaceApi(root).readFileData(relPath),
    staleTime: STALE_MS.fileData,
    enabled: root !== "" && relPath !== "",
  }),
  previewUrl: (root: string, relPath: string) => ({
    queryKey: keys.previewUrl(root, relPath),
    queryFn: () => getWorkspaceApi(root).previewFileUrl(relPath),
    staleTime: STALE_MS.previewUrl,
    enabled: root !== "" && relPath !== "",
  }),
};

/** File data through the same cache entry as the hook (never stale). */
export function fetchFileData(queryClient: QueryClient, root: string, relPath: string): Promise<FileData> {
  const { enabled: _enabled, ...q } = workspaceQueries.fileData(root, relPath);
  return queryClient.fetchQuery(q);
}

/** Drops the cached document of one note so that its next use reads it again. */
export function invalidateNote(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: keys.note(root, relPath), exact: true });
}

/** Refreshes the note list, file list, folder list and link index of `root`, and waits for them. */
export async function refreshRoot(queryClient: QueryClient, root: string): Promise<void> {
  await Promise.all(
    [keys.noteList(root), keys.fileList(root), keys.folderList(root), keys.linkIndex(root)].map((queryKey) =>
      queryClient.invalidateQueries({ queryKey, exact: true }),
    ),
  );
}
