// The stage bar "From advice to result": a count per stage, each opening its section.
import { useI18n } from "@/lib/i18n";

import type { SectionId } from "./hubState";
import { countText } from "./Rich";

export interface StageCounts {
  advice: number;
  goal: number;
  task: number;
  workflow: number;
  skill: number;
  agent: number;
  result: number;
}

interface Stage {
  id: keyof StageCounts;
  section: SectionId;
}

const MAIN: readonly Stage[] = [
  { id: "advice", section: "advising" },
  { id: "goal", section: "goal" },
  { id: "task", section: "task" },
];
const SETUP: readonly Stage[] = [
  { id: "workflow", section: "workflow" },
  { id: "skill", section: "skill" },
  { id: "agent", section: "org" },
];
const RESULT: Stage = { id: "result", section: "log" };

export function StageBar({ counts, available, onSection }: { counts: StageCounts; available: ReadonlySet<SectionId>; onSection(s: SectionId): void }) {
  const { t } = useI18n();
  const button = (stage: Stage) => (
    <button
      key={stage.id}
      type="button"
      className="orv-hub__stage"
      data-stage={stage.id}
      disabled={!available.has(stage.section)}
      onClick={() => onSection(stage.section)}
    >
      <span className="orv-hub__stage-label">{t(`agentscreen.pipeline.${stage.id}`)}</span>
      <span className="orv-hub__stage-count">{countText(counts[stage.id])}</span>
    </button>
  );
  return (
    <div className="orv-hub__stages" role="group" aria-label={t("agentscreen.pipeline.aria")} title={t("agentscreen.pipeline.hint")}>
      <span className="orv-hub__stages-title">{t("agentscreen.pipeline.title")}</span>
      {MAIN.map(button)}
      <span className="orv-hub__stage-group" role="group" aria-label={t("agentscreen.pipeline.setup")}>
        <span className="orv-hub__stage-group-label">{t("agentscreen.pipeline.setup")}</span>
        {SETUP.map(button)}
      </span>
      {button(RESULT)}
    </div>
  );
}
