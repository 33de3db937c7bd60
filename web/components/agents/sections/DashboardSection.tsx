// "Dashboard": five figures with their hints and the activity of the last 14 local days.
import { isMaster, useActivities, useGoals, useTaskRunner, useTasks, useTeam } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { shownStatus } from "../tasks";
import { SectionHead } from "./SectionHead";

export const TREND_DAYS = 14;

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;

/** One entry per local day, oldest first, ending today, with the number of entries on it. */
export function dayCounts(times: readonly string[], now: Date = new Date(), days = TREND_DAYS): Array<{ day: Date; label: string; count: number }> {
  const out = Array.from({ length: days }, (_, i) => {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (days - 1 - i));
    return { day, label: `${day.getMonth() + 1}/${day.getDate()}`, count: 0 };
  });
  const index = new Map(out.map((d, i) => [dayKey(d.day), i]));
  for (const at of times) {
    const ms = Date.parse(at);
    if (!Number.isFinite(ms)) continue;
    const i = index.get(dayKey(new Date(ms)));
    if (i !== undefined) out[i].count++;
  }
  return out;
}

function Figure({ label, value, hint }: { label: string; value: number; hint: string }) {
  return (
    <div className="orv-hub__figure" role="group" aria-label={label}>
      <span className="orv-hub__figure-label">{label}</span>
      <strong className="orv-hub__figure-value">{value}</strong>
      <span className="orv-hub__muted">{hint}</span>
    </div>
  );
}

export function DashboardSection({ root }: SectionProps) {
  const { t } = useI18n();
  const { displayTeam } = useTeam(root);
  const { goals } = useGoals(root);
  const tasks = useTasks(root);
  const activities = useActivities(root);
  const { running } = useTaskRunner();
  const members = displayTeam.filter((m) => !isMaster(m) && !m.proposedByAgent).length;
  const status = (s: string) => tasks.filter((task) => shownStatus(task, running) === s).length;
  const pending = displayTeam.filter((m) => m.proposedByAgent).length + goals.filter((g) => g.status === "proposed").length;
  const trend = dayCounts(activities.map((a) => a.at));
  const top = Math.max(1, ...trend.map((d) => d.count));
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.dash.title")}>
      <SectionHead title={t("agentscreen.dash.title")} sub={t("agentscreen.dash.sub")} />
      <div className="orv-hub__figures">
        <Figure label={t("agentscreen.dash.stat.agents")} value={displayTeam.length} hint={t("agentscreen.dash.stat.agents.hint", { count: members })} />
        <Figure
          label={t("agentscreen.dash.stat.activeGoals")}
          value={goals.filter((g) => g.status === "active").length}
          hint={t("agentscreen.dash.stat.activeGoals.hint", { count: goals.filter((g) => g.status === "done").length })}
        />
        <Figure label={t("agentscreen.dash.stat.activeTasks")} value={status("doing")} hint={t("agentscreen.dash.stat.activeTasks.hint", { todo: status("todo"), done: status("done") })} />
        <Figure label={t("agentscreen.dash.stat.pending")} value={pending} hint={t("agentscreen.dash.stat.pending.hint")} />
        <Figure label={t("agentscreen.dash.stat.activity")} value={activities.length} hint={t("agentscreen.dash.stat.activity.hint")} />
      </div>
      <h3 className="orv-hub__grouphead">{t("agentscreen.dash.trend.title")}</h3>
      <div className="orv-hub__trend">
        {trend.map((d) => (
          <div key={d.label} className="orv-hub__trendday" title={t("agentscreen.dash.bar.title", { label: d.label, count: d.count })}>
            <span className="orv-hub__trendbar" data-count={d.count} style={{ height: `${(d.count / top) * 100}%` }} />
            <span className="orv-hub__trendlabel">{d.label}</span>
          </div>
        ))}
      </div>
    </section>
  );
}
