"use client";
// The comments panel of one target: the head with its counts and delete-all actions, the
// threads, and the composer. The floating variant sits beside the document with a close button
// and a resize handle on its left edge.
import { useState } from "react";

import { readPanelWidth, removeAllComments, targetLabel, useAllComments, useCommentAnswerer, useComments, widthAfterKey, writePanelWidth, clampPanelWidth, PANEL_WIDTH_DEFAULT, type CommentTarget } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";

import { CommentField } from "./CommentField";
import { CommentItem, type CommentActions } from "./CommentItem";

export interface CommentsPanelProps {
  /** The workspace's main root (where its comments are kept). */
  root: string;
  target: CommentTarget;
  variant: "floating" | "embedded";
  /** Opens a wiki link's target. */
  onOpenLink(target: string): void;
  onClose?(): void;
}

function ResizeHandle({ width, setWidth }: { width: number; setWidth(w: number, store: boolean): void }) {
  const { t } = useI18n();
  return (
    <div
      className="orv-cmts__resize"
      role="separator"
      aria-orientation="vertical"
      aria-label={t("comments.resize")}
      aria-valuenow={width}
      tabIndex={0}
      onPointerDown={(e) => {
        const right = (e.currentTarget.parentElement as HTMLElement).getBoundingClientRect().right;
        let last = width;
        const move = (ev: PointerEvent) => setWidth((last = clampPanelWidth(right - ev.clientX)), false);
        const up = () => {
          window.removeEventListener("pointermove", move);
          window.removeEventListener("pointerup", up);
          setWidth(last, true);
        };
        window.addEventListener("pointermove", move);
        window.addEventListener("pointerup", up);
      }}
      onKeyDown={(e) => {
        const next = widthAfterKey(width, e.key, e.shiftKey);
        if (next == null) return;
        e.preventDefault();
        setWidth(next, true);
      }}
      onDoubleClick={() => setWidth(PANEL_WIDTH_DEFAULT, true)}
    />
  );
}

export function CommentsPanel({ root, target, variant, onOpenLink, onClose }: CommentsPanelProps) {
  const { t } = useI18n();
  const api = useComments(root, target);
  const all = useAllComments(root);
  const answerer = useCommentAnswerer();
  const [width, setWidthState] = useState(readPanelWidth);
  const setWidth = (w: number, store: boolean) => {
    setWidthState(w);
    if (store) writePanelWidth(w);
  };
  const actions: CommentActions = { reply: api.reply, edit: api.edit, remove: api.remove, setResolved: api.setResolved, openLink: onOpenLink };
  const count = api.comments.length;
  return (
    <section className={`orv-cmts orv-cmts--${variant}`} style={variant === "floating" ? { width } : undefined} aria-label={t("comments.title")}>
      {variant === "floating" && <ResizeHandle width={width} setWidth={setWidth} />}
      <header className="orv-cmts__head">
        <h3 className="orv-cmts__title">
          {t("comments.title")} <span className="orv-cmts__count">{count}</span>
        </h3>
        <span className="orv-cmts__target">{targetLabel(target)}</span>
        <div className="orv-cmts__headactions">
          {count > 0 && (
            <button type="button" className="orv-cmts__deleteall" onClick={() => window.confirm(t("comments.deleteAllConfirm", { count })) && api.removeAll()}>
              {t("comments.delete")}
            </button>
          )}
          {all.length > 0 && (
            <button
              type="button"
              className="orv-cmts__deleteworkspace"
              title={t("comments.deleteAllWorkspace")}
              onClick={() => window.confirm(t("comments.deleteAllWorkspaceConfirm", { count: all.length })) && removeAllComments(root)}
            >
              {t("comments.deleteAllWorkspace")}
            </button>
          )}
          {variant === "floating" && onClose && (
            <button type="button" className="orv-cmts__close" aria-label={t("comments.close")} title={t("comments.close")} onClick={onClose}>
              {"\u00D7"}
            </button>
          )}
        </div>
      </header>
      <div className="orv-cmts__list">
        {api.threads.length === 0 ? (
          <p className="orv-cmts__empty">{t("comments.empty")}</p>
        ) : (
          api.threads.map(({ comment, replies }) => (
            <div key={comment.id} className="orv-cmts__thread">
              <CommentItem root={root} comment={comment} isReply={false} actions={actions} answerer={answerer} />
              {replies.map((r) => (
                <CommentItem key={r.id} root={root} comment={r} isReply actions={actions} answerer={answerer} />
              ))}
            </div>
          ))
        )}
      </div>
      <CommentField className="orv-cmts__composer" placeholder={t("comments.placeholder")} submitLabel={t("comments.add")} onSubmit={(body) => void api.add(body)} />
    </section>
  );
}
