// One goal: title, detail, progress over its tasks, and the actions its status offers.
import { useEffect, useRef, useState } from "react";

import { type AgentTask, type Goal, orchestrationStore, removeGoal, setGoalStatus, updateGoal, useGoalHub } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { flash } from "./SectionHead";

export function goalProgress(goal: Goal, tasks: readonly AgentTask[]): { done: number; total: number; pct: number } {
  const own = tasks.filter((t) => t.goalId === goal.id);
  const done = own.filter((t) => t.status === "done").length;
  return { done, total: own.length, pct: own.length ? Math.round((done / own.length) * 100) : 0 };
}

export function GoalCard({ root, goal, tasks, reveal }: { root: string; goal: Goal; tasks: readonly AgentTask[]; reveal: number | null }) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  const [title, setTitle] = useState(goal.title);
  const [detail, setDetail] = useState(goal.detail);
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (reveal != null) flash(ref.current);
  }, [reveal]);
  const progress = goalProgress(goal, tasks);
  const { hub } = useGoalHub();
  const inFlight = hub != null && (hub.busy(goal.id) != null || orchestrationStore(root).forGoal(goal.id)?.status === "running");
  const save = () => {
    if (title.trim() && updateGoal(root, goal.id, { title: title.trim(), detail: detail.trim() })) setEditing(false);
  };
  const button = (label: string, run: () => void, name?: string) => (
    <button type="button" className="orv-hub__btn" data-act={name} onClick={run}>
      {label}
    </button>
  );
  return (
    <article ref={ref} className="orv-hub__card orv-hub__goal" data-goal={goal.id} data-status={goal.status}>
      {editing ? (
        <div className="orv-hub__edit">
          <input aria-label={t("agentscreen.goal.titlePlaceholder")} placeholder={t("agentscreen.goal.titlePlaceholder")} value={title} onChange={(e) => setTitle(e.target.value)} />
          <textarea aria-label={t("agentscreen.goal.detailPlaceholder")} placeholder={t("agentscreen.goal.detailPlaceholder")} value={detail} onChange={(e) => setDetail(e.target.value)} />
          <div className="orv-hub__row">
            {button(t("common.save"), save, "save")}
            {button(t("common.cancel"), () => setEditing(false), "cancel")}
          </div>
        </div>
      ) : (
        <>
          <h3 className="orv-hub__card-title">{goal.title}</h3>
          {goal.detail && <p className="orv-hub__card-detail">{goal.detail}</p>}
        </>
      )}
      <div className="orv-hub__progress" aria-label={t("agentscreen.goal.progress", progress)}>
        <span className="orv-hub__bar">
          <span style={{ width: `${progress.pct}%` }} />
        </span>
        <span>{t("agentscreen.goal.progress", progress)}</span>
      </div>
      {!editing && (
        <div className="orv-hub__row">
          {goal.status === "proposed" && button(t("agentscreen.goal.accept"), () => setGoalStatus(root, goal.id, "active"), "accept")}
          {goal.status === "proposed" && button(t("agentscreen.goal.exclude"), () => removeGoal(root, goal.id), "exclude")}
          {goal.status === "active" && hub && !inFlight && button(t("agentscreen.goal.run"), () => void hub.runGoal(root, goal.id), "run")}
          {goal.status === "active" && hub && inFlight && button(t("agentscreen.goal.stop"), () => hub.stop(root, goal.id), "stop")}
          {goal.status === "active" && button(t("agentscreen.goal.group.done"), () => setGoalStatus(root, goal.id, "done"), "done")}
          {(goal.status === "done" || goal.status === "archived") && button(t("agentscreen.goal.resume"), () => setGoalStatus(root, goal.id, "active"), "resume")}
          {button(t("common.edit"), () => {
            setTitle(goal.title);
            setDetail(goal.detail);
            setEditing(true);
          }, "edit")}
          {button(t("common.delete"), () => removeGoal(root, goal.id), "delete")}
        </div>
      )}
    </article>
  );
}
