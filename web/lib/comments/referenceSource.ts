// Comments as a reference source: each comment points at what it is about (a file, or a linked
// item) and at the notes its body links to, resolved in its file's root.
import { registerReferenceSource, wikiLinks, type ReferenceSource } from "@/lib/workspace";

import { useAllComments } from "./hooks";
import type { Comment } from "./model";

export const commentReferenceSource: ReferenceSource<Comment> = {
  id: "comments",
  order: 140,
  useRecords: useAllComments,
  collect(records, c) {
    for (const x of records) {
      const id = c.record("comment", x.id, x.body.slice(0, 80), x.updatedAt);
      const t = x.target;
      if (t.kind === "file") c.point(id, c.document(t.root, t.relPath), "comment-target", "target", "follow", { sheetId: t.sheetId ?? "" });
      else c.point(id, c.item(t.kind, t.id, t.title), "comment-target", "target", "review");
      const root = t.kind === "file" ? t.root : c.mainRoot;
      wikiLinks(x.body).forEach((link, i) => {
        c.point(id, c.document(root, c.linkTarget(root, link.target)), "comment-wikilink", `body.wikilink.${i}`, "preserve", { target: link.target, alias: link.alias ?? "" });
      });
    }
  },
};

/** Registers the comments' reference source; answers the function that takes it out again. */
export function contributeCommentReferences(): () => void {
  return registerReferenceSource(commentReferenceSource);
}
