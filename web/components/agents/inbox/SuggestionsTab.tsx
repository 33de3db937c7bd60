"use client";
// The suggestions tab: when the workspace was last analysed, "Delete all" (every card hidden for
// today), the pending cards with the result of the last accepted one, and the archive.
import { useCallback, useState } from "react";

import type { InboxSuggestion, InboxView } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { ArchiveList } from "./ArchiveList";
import { analysedText } from "./format";
import type { CardOutcome } from "./outcome";
import { OutcomeLine } from "./OutcomeLine";
import { SuggestionCard } from "./SuggestionCard";

export interface SuggestionsTabProps {
  inbox: InboxView;
  /** The cards that were new when the panel opened (they keep their dot while it stays open). */
  newIds: ReadonlySet<string>;
  onOpenTasks?: () => void;
  onShowActivity: () => void;
}

export function SuggestionsTab({ inbox, newIds, onOpenTasks, onShowActivity }: SuggestionsTabProps) {
  const { t } = useI18n();
  const [outcome, setOutcome] = useState<CardOutcome | null>(null);
  const { accept } = inbox;
  const onAccept = useCallback(
    async (s: InboxSuggestion) => {
      const result = await accept(s.id);
      setOutcome({ id: s.id, title: s.title, actionType: s.action.type, result });
    },
    [accept],
  );
  const pendingIds = new Set(inbox.pending.map((s) => s.id));
  // the result of a card that left the list shows above it
  const leftOutcome = outcome && !pendingIds.has(outcome.id) ? outcome : null;
  return (
    <div className="orv-inbox__suggestions">
      <div className="orv-inbox__bar">
        <span className="orv-inbox__time" data-testid="inbox-last-run">
          {analysedText(t, inbox.lastRunAt)}
        </span>
        <button type="button" disabled={inbox.pending.length === 0} title={t("inbox.deleteAll.hint")} onClick={inbox.deleteAll}>
          {t("common.deleteAll")}
        </button>
      </div>
      {leftOutcome && (
        <div className="orv-inbox__notice">
          <strong>{leftOutcome.title}</strong>
          <OutcomeLine outcome={leftOutcome} onOpenTasks={onOpenTasks} onShowActivity={onShowActivity} />
        </div>
      )}
      {inbox.pending.length === 0 ? (
        <p className="orv-inbox__empty">{inbox.running ? t("inbox.empty.running") : t("inbox.empty.idle")}</p>
      ) : (
        <ul className="orv-inbox__cards">
          {inbox.pending.map((s) => (
            <SuggestionCard
              key={s.id}
              suggestion={s}
              isNew={s.status === "new" || newIds.has(s.id)}
              outcome={outcome?.id === s.id ? outcome : null}
              onAccept={onAccept}
              onDismiss={inbox.dismiss}
              onDelete={inbox.deleteToday}
              enrich={inbox.enrich}
              onOpenTasks={onOpenTasks}
              onShowActivity={onShowActivity}
            />
          ))}
        </ul>
      )}
      <ArchiveList archived={inbox.archived} onRestore={inbox.restore} onRemove={inbox.remove} onClear={inbox.clearArchived} />
    </div>
  );
}
