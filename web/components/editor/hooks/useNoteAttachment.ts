// An audio link's file for the note at `relPath`: the link read as a workspace path, as the host
// answers it, and, when nothing is there, beside the note (where the editor writes pasted files'
// links). Names that leave the workspace resolve to nothing either way.
import { useCallback } from "react";

import { folderOf, joinInside, type LinkResolvers } from "@/lib/workspace";

export function useNoteAttachment(links: LinkResolvers, relPath: string) {
  return useCallback(
    async (href: string) => {
      const found = await links.resolveAttachment(href);
      if (found) return found;
      const folder = folderOf(relPath);
      if (folder === "" || /^[/\\]/.test(href)) return null;
      const beside = joinInside(folder, href);
      return beside != null && beside.startsWith(`${folder}/`) ? links.resolveAttachment(beside) : null;
    },
    [links, relPath],
  );
}
