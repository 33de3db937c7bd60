"use client";
// The Markdown viewer's resolvers for a document of the workspace: a picture's address, or an
// embed's name, is looked for at the note editor's candidate paths (beside the document, then
// from the workspace root, in both Unicode forms) and the first file that reads becomes an
// object URL. File reads are cached for the life of the window.
import { useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";

import { fileSrcCandidates } from "@/lib/editor";
import { base64ToBytes, fetchFileData, mimeOf } from "@/lib/workspace";

import type { MarkdownResolver } from "./useResolvedMarkdown";

export interface MarkdownResolvers {
  resolveEmbed: MarkdownResolver;
  resolveImage: MarkdownResolver;
}

// an embed names its file as it is, with no percent-encoding
const asAddress = (name: string) => name.split("/").map(encodeURIComponent).join("/");

/** Resolvers for the Markdown of the document at `relPath` in `root`; stable while those stay. */
export function useWorkspaceResolvers(root: string, relPath: string): MarkdownResolvers {
  const queryClient = useQueryClient();
  return useMemo(() => {
    const read = async (url: string) => {
      for (const candidate of fileSrcCandidates(relPath, url, root)) {
        try {
          const data = await fetchFileData(queryClient, root, candidate);
          const type = data.mime && data.mime !== "application/octet-stream" ? data.mime : mimeOf(candidate);
          return URL.createObjectURL(new Blob([base64ToBytes(data.base64) as BlobPart], { type }));
        } catch {
          // the next candidate
        }
      }
      return null;
    };
    return { resolveImage: read, resolveEmbed: (name: string) => read(asAddress(name)) };
  }, [queryClient, root, relPath]);
}
