"use client";
// One pending card: kind label, the dot of a new card, title, detail, impact, the repeat badge of a
// merged card, its diagram and the buttons (the action's own, "later", delete for today); the
// title opens its details.
import { useState } from "react";

import { actionButtonLabel, kindLabel, type InboxSuggestion } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { CardAiRun } from "../focus/CardAiRun";
import { CardDetails } from "./CardDetails";
import { DiagramView } from "./DiagramView";
import { dayOf } from "./format";
import type { CardOutcome } from "./outcome";
import { OutcomeLine } from "./OutcomeLine";

export interface SuggestionCardProps {
  suggestion: InboxSuggestion;
  isNew: boolean;
  outcome: CardOutcome | null;
  onAccept: (s: InboxSuggestion) => Promise<void>;
  onDismiss: (id: string) => void;
  onDelete: (id: string) => void;
  enrich: (id: string) => Promise<boolean>;
  onOpenTasks?: () => void;
  onShowActivity: () => void;
}

export function SuggestionCard({
  suggestion: s,
  isNew,
  outcome,
  onAccept,
  onDismiss,
  onDelete,
  enrich,
  onOpenTasks,
  onShowActivity,
}: SuggestionCardProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const repeats = s.mergedFrom?.length ?? 0;
  const accept = () => {
    setBusy(true);
    onAccept(s).finally(() => setBusy(false));
  };
  return (
    <li className={`orv-inbox__card${open ? " orv-inbox__card--open" : ""}`} data-testid="inbox-card" data-id={s.id}>
      <div className="orv-inbox__card-head">
        <span className="orv-inbox__kind" data-kind={s.kind}>
          {kindLabel(s.kind)}
        </span>
        {isNew && <span className="orv-inbox__dot" role="img" aria-label={t("inbox.suggestion.new")} title={t("inbox.suggestion.new")} />}
        {repeats > 0 && (
          <span className="orv-inbox__repeat" title={s.firstSeenAt ? t("inbox.repeat.since", { date: dayOf(s.firstSeenAt) }) : undefined}>
            {t("inbox.repeat.badge", { count: repeats + 1 })}
            {s.firstSeenAt && <span className="orv-inbox__since"> · {t("inbox.repeat.since", { date: dayOf(s.firstSeenAt) })}</span>}
          </span>
        )}
      </div>
      <button
        type="button"
        className="orv-inbox__title"
        aria-expanded={open}
        title={open ? t("activitylog.collapse") : t("activitylog.expand")}
        onClick={() => setOpen((o) => !o)}
      >
        {s.title}
      </button>
      {s.detail && <p className="orv-inbox__detail">{s.detail}</p>}
      {s.impact && (
        <p className="orv-inbox__impact">
          <span className="orv-inbox__field-label">{t("inbox.suggestion.impact")}</span> {s.impact}
        </p>
      )}
      {s.diagram && <DiagramView diagram={s.diagram} />}
      {open && <CardDetails suggestion={s} enrich={enrich} outcome={outcome} onOpenTasks={onOpenTasks} onShowActivity={onShowActivity} />}
      {!open && outcome && <OutcomeLine outcome={outcome} onOpenTasks={onOpenTasks} onShowActivity={onShowActivity} />}
      <div className="orv-inbox__actions">
        <button type="button" className="orv-inbox__accept" disabled={busy} aria-busy={busy} onClick={accept}>
          {busy ? t("inbox.suggestion.running") : actionButtonLabel(s.action)}
        </button>
        <button type="button" onClick={() => onDismiss(s.id)} disabled={busy}>
          {t("inbox.suggestion.later")}
        </button>
        <button type="button" onClick={() => onDelete(s.id)} disabled={busy} title={t("inbox.deleteToday.hint")}>
          {t("inbox.suggestion.delete")}
        </button>
        <CardAiRun suggestion={s} onAccept={onAccept} disabled={busy} />
      </div>
    </li>
  );
}
