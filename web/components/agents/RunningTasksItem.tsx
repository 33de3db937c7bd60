"use client";
// The status bar's chip of the task runs going on in this window: how many; a click opens the
// Log at the running tasks.
import { useTaskRunner } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace";

import { openHub } from "./hubState";

function RunningChip({ data }: StatusChipProps<number>) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="orv-statusbar__chip orv-hub-running__chip"
      aria-label={t("statusbar.running.aria", { count: data })}
      title={t("statusbar.running.aria", { count: data })}
      onClick={() => openHub("log")}
    >
      {t("statusbar.running.label", { count: data })}
    </button>
  );
}

/** Shown while any task runs in this window. */
export const runningTasksItem: StatusItem<number> = {
  id: "agents.running-tasks",
  side: "end",
  order: 33,
  useData: () => {
    const { running } = useTaskRunner();
    return running.size > 0 ? running.size : null;
  },
  Chip: RunningChip,
};
