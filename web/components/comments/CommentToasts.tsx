"use client";
// Comments written in the open workspace by anyone but the user show as toasts for 12 s: the
// author, the target and the body in one line; a click opens the comment's document (a mind map
// at the comment's sheet).
import { useEffect, useState } from "react";

import { Avatar } from "@/components/shared";
import { MarkdownSnippet } from "@/components/viewers";
import { requestSheetFocus, subscribeCreatedComments, targetLabel, type Comment } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";
import type { BodyPanelProps } from "@/lib/workspace";
import { setRightPanel } from "@/lib/workspace";
import { openDocument } from "@/lib/workspace";

import { useAuthor } from "./CommentItem";

export const COMMENT_TOAST_MS = 12_000;

function Toast({ root, comment, onClose }: { root: string; comment: Comment; onClose(): void }) {
  const { t } = useI18n();
  const author = useAuthor(root, comment);
  const open = () => {
    if (comment.target.kind === "file") {
      if (comment.target.sheetId) requestSheetFocus(comment.target.root, comment.target.relPath, comment.target.sheetId);
      openDocument({ root: comment.target.root, relPath: comment.target.relPath });
      setRightPanel("document");
    }
    onClose();
  };
  return (
    <div className="orv-cmttoast" role="status">
      <button type="button" className="orv-cmttoast__main" onClick={open}>
        <Avatar name={author.name} avatar={author.avatar} size="sm" />
        <span className="orv-cmttoast__text">
          <strong>{author.name}</strong> · <span className="orv-cmttoast__target">{targetLabel(comment.target)}</span>
          <MarkdownSnippet text={comment.body} variant="inline" className="orv-cmttoast__body" />
        </span>
      </button>
      <button type="button" className="orv-cmttoast__close" aria-label={t("common.close")} onClick={onClose}>
        {"\u00D7"}
      </button>
    </div>
  );
}

export function CommentToasts({ root }: BodyPanelProps) {
  const [shown, setShown] = useState<Comment[]>([]);
  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const off = subscribeCreatedComments(root, (c) => {
      if (c.author === "user") return;
      setShown((list) => [...list, c]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        setShown((list) => list.filter((x) => x.id !== c.id));
      }, COMMENT_TOAST_MS);
      timers.add(timer);
    });
    return () => {
      off();
      timers.forEach(clearTimeout);
    };
  }, [root]);
  if (shown.length === 0) return null;
  return (
    <div className="orv-cmttoasts">
      {shown.map((c) => (
        <Toast key={c.id} root={root} comment={c} onClose={() => setShown((list) => list.filter((x) => x.id !== c.id))} />
      ))}
    </div>
  );
}
