// The host's link answers as React hooks: following a link from an editor, resolving audio links
// and image embeds, and joining an open note editor to link maintenance.
import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef } from "react";

import type { FileEntry, NoteEntry } from "../api/types";
import type { LinkIndex } from "../linkIndex";
import { workspaceQueries } from "../data/queries";
import type { DocRef } from "../tabs/docRef";
import { followLink, type LinkSources } from "./follow";
import { registerOpenNoteEditor } from "./openEditors";
import { type FileContents, resolveAttachment, resolveEmbed, workspaceFileReader } from "./resolve";

async function cached<T>(queryClient: QueryClient, query: { queryKey: readonly unknown[]; queryFn: () => Promise<T> }): Promise<T | null> {
  try {
    return await queryClient.ensureQueryData({ queryKey: query.queryKey, queryFn: query.queryFn });
  } catch {
    return null;
  }
}

/** What a link of `root` can lead to: the link index's notes (the note list while there is none) and the file list. */
export async function linkSources(queryClient: QueryClient, root: string): Promise<LinkSources> {
  const [index, list, files] = await Promise.all([
    cached<LinkIndex>(queryClient, workspaceQueries.linkIndex(root)),
    cached<NoteEntry[]>(queryClient, workspaceQueries.noteList(root)),
    cached<FileEntry[]>(queryClient, workspaceQueries.fileList(root)),
  ]);
  const notes = index ? Object.values(index.notes) : (list ?? []);
  return { notes, files: files ?? [], notePaths: (list ?? notes).map((n) => n.relPath) };
}

/** Follows a link of `root` (Ctrl+click in the editor): opens the note or file it names, else a new draft. */
export function useFollowLink(root: string): (target: string) => Promise<DocRef> {
  const queryClient = useQueryClient();
  return useCallback(async (target: string) => followLink(root, target, await linkSources(queryClient, root)), [queryClient, root]);
}

/**
 * The titles an editor of `root` offers as wiki links: every indexed note's title (its name when
 * it has none), or the listed notes' names while no index is loaded; each once, in that order.
 */
export function useLinkTargets(root: string): readonly string[] {
  const index = useQuery(workspaceQueries.linkIndex(root)).data;
  const list = useQuery(workspaceQueries.noteList(root)).data;
  return useMemo(() => {
    const names = index ? Object.values(index.notes).map((n) => n.title || n.name) : (list ?? []).map((n) => n.name);
    return [...new Set(names.filter((n) => n.trim() !== ""))];
  }, [index, list]);
}

export interface LinkResolvers {
  resolveAttachment: (href: string) => Promise<FileContents | null>;
  resolveEmbed: (noteRelPath: string, name: string) => Promise<FileContents | null>;
}

/** The file answers of `root`, with the attachment folders of the workspace settings; stable while those stay. */
export function useLinkResolvers(root: string, attachmentFolders?: readonly string[]): LinkResolvers {
  const queryClient = useQueryClient();
  const folders = (attachmentFolders ?? []).join("\u0000");
  return useMemo(() => {
    const read = workspaceFileReader(queryClient, root);
    const list = folders === "" ? undefined : folders.split("\u0000");
    return {
      resolveAttachment: (href: string) => resolveAttachment(read, href),
      resolveEmbed: (noteRelPath: string, name: string) => resolveEmbed(read, noteRelPath, name, list),
    };
  }, [queryClient, root, folders]);
}

export interface OpenNoteHandlers {
  flush(): Promise<void>;
  rewritten(): boolean;
}

/** While mounted, the editor of the note at `relPath` saves before link maintenance and hears when it rewrote the note. */
export function useOpenNoteEditor(root: string, relPath: string, handlers: OpenNoteHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (root === "" || relPath === "") return;
    return registerOpenNoteEditor({
      root,
      relPath,
      flush: () => latest.current.flush(),
      rewritten: () => latest.current.rewritten(),
    });
  }, [root, relPath]);
}
