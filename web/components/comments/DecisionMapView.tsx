"use client";
// An advisor comment as a decision map: Evidence, Decision, Impact, Next, then References.
import { useMemo } from "react";

import { asksToCheck, readDecisionAdvice, readDecisionText, type Comment } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";
import { useLinkIndex } from "@/lib/workspace";
import { followTarget, linkTargetMap } from "@/lib/workspace";

import { CommentBody } from "./CommentBody";
import { RefButton } from "./RefPreview";

interface Props {
  comment: Comment;
  root: string;
  onOpenLink(target: string): void;
}

export function DecisionMapView({ comment, root, onOpenLink }: Props) {
  const { t } = useI18n();
  const map = comment.advice ? readDecisionAdvice(comment.advice) : readDecisionText(comment.body);
  const index = useLinkIndex(root);
  const targets = useMemo(() => linkTargetMap(Object.values(index.data?.notes ?? {}), []), [index.data]);
  const stage = (key: string, text: string, cls: string) =>
    text ? (
      <div className={`orv-cmt__stage orv-cmt__stage--${cls}`}>
        <span className="orv-cmt__stage-label">{t(key)}</span>
        <CommentBody text={text} onOpenLink={onOpenLink} />
      </div>
    ) : null;
  const next = map.next ? (
    <>
      {stage("comments.advisor.next", map.next, "next")}
      {asksToCheck(map.next) && <p className="orv-cmt__check">{t("comments.advisor.replyAfterCheck")}</p>}
    </>
  ) : null;
  return (
    <div className="orv-cmt__map" aria-label={t("comments.advisor.flow")}>
      {comment.diagram ? (
        <>
          <h4 className="orv-cmt__map-title">{map.decision}</h4>
          <ol className={`orv-cmt__diagram orv-cmt__diagram--${comment.diagram.type}`}>
            {diagramLines(comment.diagram).map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ol>
          {next}
        </>
      ) : (
        <>
          {stage("comments.advisor.evidence", map.evidence, "evidence")}
          <div className="orv-cmt__stage orv-cmt__stage--decision">
            <span className="orv-cmt__stage-label">{t("comments.advisor.decision")}</span>
            <CommentBody text={map.decision} onOpenLink={onOpenLink} />
          </div>
          {stage("comments.advisor.impact", map.impact, "impact")}
          {next}
        </>
      )}
      {map.references.length > 0 && (
        <div className="orv-cmt__refs">
          <span className="orv-cmt__stage-label">{t("comments.advisor.related")}</span>
          {map.references.map((r) => (
            <RefButton key={r.target} root={root} label={r.label} relPath={followTarget(r.target, targets)} onOpen={() => onOpenLink(r.target)} />
          ))}
        </div>
      )}
    </div>
  );
}

/** A plain reading of the agents' diagram (the agents' own views draw it richer). */
function diagramLines(d: NonNullable<Comment["diagram"]>): string[] {
  switch (d.type) {
    case "checklist":
      return [d.subject.label, ...d.items.map((i) => `☐ ${i.label}${i.note ? ` — ${i.note}` : ""}`)];
    case "link-map":
      return d.targets.map((x) => `${d.source.label} → ${x.label}`);
    case "timeline":
      return d.items.map((i) => `${i.when}: ${i.label}${i.proposed ? " (?)" : ""}`);
    case "conflict":
      return [d.issue, ...d.sides.map((s) => `${s.node.label}: ${s.claim}`)];
    case "flow":
      return [d.steps.map((s) => s.label).join(" → ")];
  }
}
