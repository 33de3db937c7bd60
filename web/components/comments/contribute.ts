// What the comments contribute to the frame: the document tools' comments tab with its badge,
// the comment toasts, the tree's comment mark, the comments as a reference source and as a
// source of the link index (with the panel that patches the index when they change), and
// `.orvane/comments.json` in the workspace's synchronisation.
import { COMMENTS_SYNCED_FILE, commentLinkSource, contributeCommentReferences } from "@/lib/comments";
import { registerBodyPanel, registerDocumentToolTab, registerLinkTextSource, registerSyncedFile, registerTreeItem } from "@/lib/workspace";

import { CommentLinks } from "./CommentLinks";
import { CommentToasts } from "./CommentToasts";
import { DocumentComments, useCommentsBadge } from "./DocumentComments";
import { TreeCommentMark } from "./TreeCommentMark";

import "./comments.css";

export function contributeComments(): () => void {
  const offs = [
    registerDocumentToolTab({
      id: "comments",
      labelKey: "comments.title",
      order: 10,
      Panel: DocumentComments,
      emptyKey: "comments.empty",
      forDocument: true,
      useBadge: useCommentsBadge,
    }),
    registerBodyPanel({ id: "comment-toasts", order: 90, component: CommentToasts }),
    registerBodyPanel({ id: "comment-links", order: 89, component: CommentLinks }),
    registerTreeItem({ id: "comments", order: 20, Mark: TreeCommentMark }),
    contributeCommentReferences(),
    registerLinkTextSource(commentLinkSource),
    registerSyncedFile(COMMENTS_SYNCED_FILE),
  ];
  return () => offs.forEach((off) => off());
}
