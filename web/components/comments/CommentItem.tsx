"use client";
// One comment: its author, time and badges, its body (a decision map for the advisor), its
// actions, and the reply and edit fields.
import { useState } from "react";

import { Avatar, type AvatarRecord } from "@/components/shared";
import { useTeam } from "@/lib/agents";
import type { Comment, CommentAnswerer } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";

import { CommentBody } from "./CommentBody";
import { CommentField } from "./CommentField";
import { DecisionMapView } from "./DecisionMapView";

const timeFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });

export function commentTime(createdAt: string): string {
  const d = new Date(createdAt);
  return Number.isNaN(d.getTime()) ? "" : timeFormat.format(d);
}

/** The author's name and avatar record as shown. */
export function useAuthor(root: string, c: Comment): { name: string; avatar?: AvatarRecord; me: boolean } {
  const { t } = useI18n();
  const { team } = useTeam(root);
  if (c.author === "user") return { name: t("comments.author.me"), me: true };
  if (c.author === "ai-review") return { name: "AI Review", avatar: { emoji: "\u{1F4CB}", color: "teal" }, me: false };
  if (c.author === "ai-agent" && c.agentName) {
    const key = c.agentName.trim().toLowerCase();
    const member = team.find((m) => m.name.trim().toLowerCase() === key);
    return { name: c.agentName, avatar: member?.avatar as AvatarRecord | undefined, me: false };
  }
  return { name: t("comments.author.ai"), avatar: { emoji: "\u2728", color: "purple" }, me: false };
}

export interface CommentActions {
  reply(parentId: string, body: string): void;
  edit(id: string, body: string): void;
  remove(id: string): void;
  setResolved(id: string, resolved: boolean): void;
  openLink(target: string): void;
}

interface Props {
  root: string;
  comment: Comment;
  isReply: boolean;
  actions: CommentActions;
  answerer: CommentAnswerer | null;
}

export function CommentItem({ root, comment: c, isReply, actions, answerer }: Props) {
  const { t } = useI18n();
  const author = useAuthor(root, c);
  const [mode, setMode] = useState<"view" | "edit" | "reply">("view");
  const [answering, setAnswering] = useState(false);
  const advice = c.advice;
  const ask = () => {
    if (!answerer || answering) return;
    setAnswering(true);
    void answerer.ask(root, c).finally(() => setAnswering(false));
  };
  return (
    <article className={isReply ? "orv-cmt orv-cmt--reply" : "orv-cmt"} data-comment-id={c.id}>
      <header className="orv-cmt__head">
        {!author.me && <Avatar name={author.name} avatar={author.avatar} size="xs" />}
        <span className="orv-cmt__author">{author.name}</span>
        <time className="orv-cmt__time">{commentTime(c.createdAt)}</time>
        {answering && <span className="orv-cmt__answering">{t("comments.answering")}</span>}
        {c.resolved && <span className="orv-cmt__badge orv-cmt__badge--resolved">{t("comments.resolved")}</span>}
        {advice && <span className={`orv-cmt__badge orv-cmt__badge--${advice.status}`}>{t(`comments.advice.status.${advice.status}`)}</span>}
        {advice?.resolvedCandidateAt && (
          <span className="orv-cmt__badge orv-cmt__badge--candidate" title={t("comments.advice.resolvedCandidate.hint")}>
            {t("comments.advice.resolvedCandidate")}
          </span>
        )}
        {advice && advice.seenCount > 1 && (
          <span className="orv-cmt__badge orv-cmt__badge--seen" title={t("comments.advice.seen.hint")}>
            {t("comments.advice.seen", { count: advice.seenCount })}
          </span>
        )}
      </header>
      {mode === "edit" ? (
        <CommentField
          initial={c.body}
          placeholder={t("comments.placeholder")}
          submitLabel={t("comments.save")}
          onSubmit={(body) => (actions.edit(c.id, body), setMode("view"))}
          onCancel={() => setMode("view")}
        />
      ) : c.author === "ai-advisor" ? (
        <DecisionMapView comment={c} root={root} onOpenLink={actions.openLink} />
      ) : (
        <CommentBody text={c.body} onOpenLink={actions.openLink} />
      )}
      {mode !== "edit" && (
        <div className="orv-cmt__actions">
          {c.author === "user" && answerer && (
            <button type="button" disabled={answering} title={t("comments.askAi.hint")} onClick={ask}>
              {t("comments.askAi")}
            </button>
          )}
          {!isReply && (
            <button type="button" onClick={() => setMode("reply")}>
              {t("comments.reply")}
            </button>
          )}
          <button type="button" onClick={() => actions.setResolved(c.id, !c.resolved)}>
            {t(c.resolved ? "comments.unresolve" : "comments.resolve")}
          </button>
          <button type="button" onClick={() => setMode("edit")}>
            {t("comments.edit")}
          </button>
          <button type="button" className="orv-cmt__delete" onClick={() => actions.remove(c.id)}>
            {t("comments.delete")}
          </button>
        </div>
      )}
      {mode === "reply" && (
        <CommentField
          placeholder={t("comments.replyPlaceholder")}
          submitLabel={t("comments.reply")}
          onSubmit={(body) => (actions.reply(c.id, body), setMode("view"))}
          onCancel={() => setMode("view")}
        />
      )}
    </article>
  );
}
