// The hub's recommendation buttons: one request at a time per kind, its outcome on the notice line.
import { useState } from "react";

import { hubHost, recommendGoals, recommendTasks, recommendTeam, type RecommendKind, type RecommendOutcome } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { setNotice } from "./hubState";

const RUN: Record<RecommendKind, (input: Parameters<typeof recommendTeam>[0]) => Promise<RecommendOutcome>> = {
  team: recommendTeam,
  goals: recommendGoals,
  tasks: recommendTasks,
};

export function useRecommend(root: string, kind: RecommendKind): { busy: boolean; run(): void } {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const run = () => {
    const host = hubHost();
    if (busy || !host) return;
    setBusy(true);
    void (async () => {
      try {
        const outcome = await RUN[kind](await host.recommendInput(root));
        if (outcome.status === "no-profile") host.openSettings();
        else if (outcome.status === "empty" || outcome.status === "cli-desktop-only") setNotice(t(outcome.notice));
      } catch (e) {
        setNotice(e instanceof Error ? e.message : String(e));
      } finally {
        setBusy(false);
      }
    })();
  };
  return { busy, run };
}
