// "Goals": the add box, "Recommend goals", "Delete all", and the goals grouped by status.
import { useState } from "react";

import { GOAL_STATUSES, addGoal, clearGoals, goalHub, useGoalDraft, useGoals, useTasks } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { useHubState } from "../hubState";
import { Rich, confirmed } from "../Rich";
import { useRecommend } from "../useRecommend";
import { GoalCard } from "./GoalCard";
import { PlanReview } from "./PlanReview";
import { SectionHead } from "./SectionHead";

const GROUP_KEYS = { proposed: "agentscreen.goal.group.proposed", active: "agentscreen.goal.group.active", done: "agentscreen.goal.group.done", archived: "agentscreen.goal.group.archived" };

/** The first line names the goal; the rest is its detail. */
export function goalFromText(text: string): { title: string; detail: string } {
  const [first, ...rest] = text.trim().split("\n");
  return { title: (first ?? "").trim(), detail: rest.join("\n").trim() };
}

function AddGoal({ root }: { root: string }) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const { busy } = useGoalDraft(root);
  const save = () => {
    if (busy || !text.trim()) return;
    const hub = goalHub();
    if (hub) {
      // the master names the goal and drafts its plan for review
      const description = text;
      setText("");
      void hub.createGoal(root, description);
      return;
    }
    const { title, detail } = goalFromText(text);
    if (title && addGoal(root, title, detail)) setText("");
  };
  return (
    <div className="orv-hub__add">
      <textarea
        aria-label={t("agentscreen.goal.add.descPlaceholder")}
        placeholder={t("agentscreen.goal.add.descPlaceholder")}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            save();
          }
        }}
      />
      <div className="orv-hub__row">
        <span className="orv-hub__hint">{t("agentscreen.goal.add.hint")}</span>
        <button type="button" className="orv-hub__btn orv-hub__btn--primary" data-act="add-goal" disabled={busy || !text.trim()} onClick={save}>
          {t(busy ? "agentscreen.goal.add.saving" : "agentscreen.goal.add")}
        </button>
      </div>
    </div>
  );
}

export function GoalsSection({ root }: SectionProps) {
  const { t } = useI18n();
  const { goals } = useGoals(root);
  const tasks = useTasks(root);
  const { reveal } = useHubState();
  const recommend = useRecommend(root, "goals");
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.goal.title")}>
      <SectionHead title={t("agentscreen.goal.title")} sub={t("agentscreen.goal.sub")}>
        <button type="button" className="orv-hub__btn" disabled={recommend.busy} onClick={recommend.run}>
          {t(recommend.busy ? "agentscreen.org.recommending" : "agentscreen.goal.recommend")}
        </button>
        {goals.length > 0 && (
          <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => confirmed(t("agentscreen.goal.clearAllConfirm")) && clearGoals(root)}>
            {t("agentscreen.goal.clearAll")}
          </button>
        )}
      </SectionHead>
      <AddGoal root={root} />
      <PlanReview root={root} />
      {goals.length === 0 ? (
        <p className="orv-hub__empty">
          <Rich text={t("agentscreen.goal.empty")} />
        </p>
      ) : (
        GOAL_STATUSES.map((status) => {
          const group = goals.filter((g) => g.status === status);
          if (group.length === 0) return null;
          return (
            <div key={status} className="orv-hub__groupbox" data-group={status}>
              <h3 className="orv-hub__grouphead">
                {t(GROUP_KEYS[status])} <span className="orv-hub__count">{group.length}</span>
              </h3>
              {group.map((g) => (
                <GoalCard key={g.id} root={root} goal={g} tasks={tasks} reveal={reveal?.kind === "goal" && reveal.id === g.id ? reveal.n : null} />
              ))}
            </div>
          );
        })
      )}
    </section>
  );
}
