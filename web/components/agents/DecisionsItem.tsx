"use client";
// The status bar's chip of the questions the agents wait on: how many are pending (reports left
// out); a click opens them in the hub's log.
import { useDecisions } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace";

import { openHub } from "./hubState";

function DecisionsChip({ data }: StatusChipProps<number>) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="orv-statusbar__chip orv-hub-decisions__chip"
      aria-label={t("statusbar.decisions.aria", { count: data })}
      title={t("statusbar.decisions.aria", { count: data })}
      onClick={() => openHub("log")}
    >
      {t("statusbar.decisions.label", { count: data })}
    </button>
  );
}

/** Shown while any question waits for its answer. */
export const decisionsItem: StatusItem<number> = {
  id: "agents.decisions",
  side: "end",
  order: 34,
  useData: ({ root }) => {
    const { pendingCount } = useDecisions(root);
    return pendingCount > 0 ? pendingCount : null;
  },
  Chip: DecisionsChip,
};
