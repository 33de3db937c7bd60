"use client";
// The Markdown viewer's resolvers for a document of the workspace. A picture's address is looked
// for at the note editor's candidate paths (beside the document, then from the workspace root, in
// both Unicode forms); an embed's name in the attachment folders of the workspace settings, as the
// editor's host resolves it. Names that would leave the workspace resolve to nothing (a picture's
// ".." may still climb within it). The first
// file that reads becomes an object URL; file reads are cached for the life of the window.
import { useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";

import { attachmentSettings, useSettingsSlice } from "@/lib/settings";
import { base64ToBytes, fileSrcCandidates, mimeOf, resolveEmbed, resolvedInside, useWorkspaceStore, workspaceFileReader, type FileContents } from "@/lib/workspace";

import type { MarkdownResolver } from "./useResolvedMarkdown";

export interface MarkdownResolvers {
  resolveEmbed: MarkdownResolver;
  resolveImage: MarkdownResolver;
}

const objectUrl = (contents: FileContents, path: string) => {
  const type = contents.mime && contents.mime !== "application/octet-stream" ? contents.mime : mimeOf(path);
  return URL.createObjectURL(new Blob([base64ToBytes(contents.base64) as BlobPart], { type }));
};

/** Resolvers for the Markdown of the document at `relPath` in `root`; stable while those and the attachment folders stay. */
export function useWorkspaceResolvers(root: string, relPath: string): MarkdownResolvers {
  const queryClient = useQueryClient();
  const mainRoot = useWorkspaceStore().mainRoot ?? root;
  const [attachments] = useSettingsSlice(mainRoot, attachmentSettings);
  const folders = attachments.attachmentFolders.join("\u0000");
  return useMemo(() => {
    const read = workspaceFileReader(queryClient, root);
    const resolveImage = async (url: string) => {
      const candidates = fileSrcCandidates(relPath, url, root).map(resolvedInside);
      for (const candidate of candidates.filter((c, i): c is string => c != null && candidates.indexOf(c) === i)) {
        try {
          return objectUrl(await read(candidate), candidate);
        } catch {
          // the next candidate
        }
      }
      return null;
    };
    const embed = async (name: string) => {
      const found = await resolveEmbed(read, relPath, name, folders.split("\u0000"));
      return found ? objectUrl(found, name) : null;
    };
    return { resolveImage, resolveEmbed: embed };
  }, [queryClient, root, relPath, folders]);
}
