"use client";
// The result of a card's action: its message (or "Started") with a link to the tasks or the
// activity, or the error.
import { useI18n } from "@/lib/i18n";

import { TASK_ACTIONS, type CardOutcome } from "./outcome";

export interface OutcomeLineProps {
  outcome: CardOutcome;
  onOpenTasks?: () => void;
  onShowActivity: () => void;
}

export function OutcomeLine({ outcome, onOpenTasks, onShowActivity }: OutcomeLineProps) {
  const { t } = useI18n();
  const { result } = outcome;
  if (!result.ok) {
    return (
      <p className="orv-inbox__outcome orv-inbox__outcome--error" role="alert">
        {t("inbox.result.failed")}: {result.error}
      </p>
    );
  }
  const toTasks = TASK_ACTIONS.has(outcome.actionType) && onOpenTasks;
  return (
    <p className="orv-inbox__outcome" role="status">
      <span>{result.message || t("inbox.result.started")}</span>{" "}
      {toTasks ? (
        <button type="button" className="orv-inbox__link" onClick={onOpenTasks}>
          {t("inbox.result.tasks")}
        </button>
      ) : (
        <button type="button" className="orv-inbox__link" onClick={onShowActivity}>
          {t("inbox.result.activity")}
        </button>
      )}
    </p>
  );
}
