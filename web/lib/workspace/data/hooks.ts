// React hooks over the workspace data cache: the reads, the change operations as mutations, the
// watch hook and the reload hook of an open note.
import { useMutation, useQueries, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { normalizeRoot } from "@/lib/paths";

import type { FileEntry, NoteEntry } from "../api/types";
import type { LinkIndex } from "../linkIndex";
import { watchOpenNote } from "./noteReload";
import { workspaceQueries as q } from "./queries";
import { watchedRoots, watchRoots } from "./watch";

export const useNoteList = (root: string) => useQuery(q.noteList(root));
export const useNote = (root: string, relPath: string) => useQuery(q.note(root, relPath));
export const useFileList = (root: string) => useQuery(q.fileList(root));
export const useFolderList = (root: string) => useQuery(q.folderList(root));
export const useFileData = (root: string, relPath: string) => useQuery(q.fileData(root, relPath));
export const usePreviewUrl = (root: string, relPath: string) => useQuery(q.previewUrl(root, relPath));
export const useLinkIndex = (root: string) => useQuery(q.linkIndex(root));

/** A change operation of `root` as a mutation: `operation(queryClient, root, args)`. */
export function useWorkspaceMutation<A, R>(root: string, operation: (queryClient: QueryClient, root: string, args: A) => Promise<R>) {
  const queryClient = useQueryClient();
  return useMutation({ mutationFn: (args: A) => operation(queryClient, root, args) });
}

export interface FolderRef {
  root: string;
  name: string;
}

export interface FolderData {
  folder: FolderRef;
  notes: NoteEntry[] | undefined;
  files: FileEntry[] | undefined;
  folders: string[] | undefined;
  index: LinkIndex | undefined;
  /** Every query of the folder has succeeded (the index only when asked for). */
  ready: boolean;
}

function sameFolderData(a: FolderData, b: FolderData): boolean {
  return (
    a.folder.root === b.folder.root &&
    a.folder.name === b.folder.name &&
    a.notes === b.notes &&
    a.files === b.files &&
    a.folders === b.folders &&
    a.index === b.index &&
    a.ready === b.ready
  );
}

/**
 * The note list, file list, folder list and (optionally) link index of every folder of a
 * workspace, all at once. The list keeps its identity while nothing in it changed.
 */
export function useMultiFolderData(folders: readonly FolderRef[], options: { withIndex?: boolean } = {}): FolderData[] {
  const withIndex = options.withIndex ?? false;
  const per = withIndex ? 4 : 3;
  const results = useQueries({
    queries: folders.flatMap((f) => [q.noteList(f.root), q.fileList(f.root), q.folderList(f.root), ...(withIndex ? [q.linkIndex(f.root)] : [])]),
  });
  const next = folders.map((folder, i): FolderData => {
    const [notes, files, dirs, index] = results.slice(i * per, i * per + per);
    return {
      folder,
      notes: notes.data as NoteEntry[] | undefined,
      files: files.data as FileEntry[] | undefined,
      folders: dirs.data as string[] | undefined,
      index: index?.data as LinkIndex | undefined,
      ready: notes.isSuccess && files.isSuccess && dirs.isSuccess && (!withIndex || index.isSuccess),
    };
  });
  const last = useRef<FolderData[]>([]);
  const prev = last.current;
  if (prev.length !== next.length || next.some((d, i) => !sameFolderData(d, prev[i]))) {
    last.current = next.map((d, i) => (prev[i] && sameFolderData(d, prev[i]) ? prev[i] : d));
  }
  return last.current;
}

/**
 * While mounted, keeps the listings of `roots` fresh against outside changes. It restarts only
 * when the set of roots (in normalised form) changes.
 */
export function useWorkspaceWatch(roots: string | readonly string[] | null | undefined): void {
  const queryClient = useQueryClient();
  const list = watchedRoots(typeof roots === "string" ? [roots] : (roots ?? []));
  const current = useRef(list);
  current.current = list;
  const signature = JSON.stringify(list.map(normalizeRoot));
  useEffect(() => watchRoots(queryClient, current.current), [queryClient, signature]);
}

/**
 * While mounted, calls `onChange` with the body on disk whenever the open note's body changes
 * outside the editor (`currentBody` gives the editor's body).
 */
export function useOpenNoteReload(root: string, relPath: string, currentBody: () => string, onChange: (body: string) => void): void {
  const latest = useRef({ currentBody, onChange });
  latest.current = { currentBody, onChange };
  const enabled = root !== "" && relPath !== "";
  useEffect(() => {
    if (!enabled) return;
    return watchOpenNote(
      root,
      relPath,
      () => latest.current.currentBody(),
      (body) => latest.current.onChange(body),
    );
  }, [root, relPath, enabled]);
}
