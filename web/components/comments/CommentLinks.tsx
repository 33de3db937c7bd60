"use client";
// Links written in comments join the link index at once: after each change of the workspace's
// comments, every link index the cache holds takes the links of the comments on its notes.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { subscribeStoreChange } from "@/lib/client";
import { COMMENT_LINKS, COMMENTS_APPLIED, COMMENTS_CHANGED, commentNoteTexts } from "@/lib/comments";
import type { BodyPanelProps } from "@/lib/workspace";
import { addTextLinks, workspaceKeys, type LinkIndex } from "@/lib/workspace";

export function CommentLinks({ root }: BodyPanelProps) {
  const queryClient = useQueryClient();
  useEffect(() => {
    const patch = () => {
      for (const [key, index] of queryClient.getQueriesData<LinkIndex>({ queryKey: workspaceKeys.linkIndex("").slice(0, 2) })) {
        const indexRoot = key[2];
        if (!index || typeof indexRoot !== "string") continue;
        const next = addTextLinks(index, commentNoteTexts(indexRoot), COMMENT_LINKS);
        if (next !== index) queryClient.setQueryData(key, next);
      }
    };
    const offs = [subscribeStoreChange(COMMENTS_CHANGED, root, patch), subscribeStoreChange(COMMENTS_APPLIED, root, patch)];
    return () => offs.forEach((off) => off());
  }, [queryClient, root]);
  return null;
}
