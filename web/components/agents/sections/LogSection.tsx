// "Log": the decision list while any decision is pending, the running tasks, the AI run log.
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { AiRunLog } from "./AiRunLog";
import { DecisionList } from "./DecisionList";
import { RunningTasks } from "./RunningTasks";
import { SectionHead } from "./SectionHead";

export function LogSection({ root }: SectionProps) {
  const { t } = useI18n();
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.section.log")}>
      <SectionHead title={t("agentscreen.section.log")} />
      <DecisionList root={root} />
      <RunningTasks root={root} />
      <AiRunLog root={root} />
    </section>
  );
}
