// "Review the plan": the draft's tasks as editable rows (title, detail, lead agent, AI profile,
// "Move up"/"Move down" renumbering `order`), "Add task", the planner's questions with answers,
// "Revise" with the user's request, "Apply plan" (once a task has a title) and "Discard".
import { useState } from "react";

import { type DraftTask, type PlanDraft, addDraftTask, canApply, goalHub, moveDraftTask, setDraft, useGoalDraft, useHubProfiles, useTeam } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

function TaskRow({ task, first, last, change, move, profiles, agents }: {
  task: DraftTask;
  first: boolean;
  last: boolean;
  change: (patch: Partial<DraftTask>) => void;
  move: (direction: "up" | "down") => void;
  profiles: ReadonlyArray<{ id: string; name: string }>;
  agents: readonly string[];
}) {
  const { t } = useI18n();
  return (
    <li className="orv-hub__card orv-hub__plan-task" data-draft-task={task.id} data-order={task.order}>
      <div className="orv-hub__row">
        <span className="orv-hub__count">{task.order}</span>
        <input aria-label={t("agentscreen.plan.taskTitlePlaceholder")} placeholder={t("agentscreen.plan.taskTitlePlaceholder")} value={task.title} onChange={(e) => change({ title: e.target.value })} />
        <button type="button" className="orv-hub__btn" data-act="up" disabled={first} aria-label={t("agentscreen.plan.moveUp")} title={t("agentscreen.plan.moveUp")} onClick={() => move("up")}>
          ↑
        </button>
        <button type="button" className="orv-hub__btn" data-act="down" disabled={last} aria-label={t("agentscreen.plan.moveDown")} title={t("agentscreen.plan.moveDown")} onClick={() => move("down")}>
          ↓
        </button>
      </div>
      <textarea aria-label={t("agentscreen.plan.taskDetailPlaceholder")} placeholder={t("agentscreen.plan.taskDetailPlaceholder")} value={task.detail} onChange={(e) => change({ detail: e.target.value })} />
      <div className="orv-hub__row">
        <input
          aria-label={t("agentscreen.plan.agentPlaceholder")}
          placeholder={t("agentscreen.plan.agentPlaceholder")}
          list="orv-plan-agents"
          value={task.agentName}
          onChange={(e) => change({ agentName: e.target.value })}
        />
        <datalist id="orv-plan-agents">
          {agents.map((a) => (
            <option key={a} value={a} />
          ))}
        </datalist>
        <select aria-label={t("agentscreen.task.aiProfile")} value={task.aiProfileId} onChange={(e) => change({ aiProfileId: e.target.value })}>
          <option value="">{t("common.default")}</option>
          {profiles.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        {task.workflowDiagram.trim() && <span className="orv-hub__muted">{t("agentscreen.plan.hasWorkflow")}</span>}
      </div>
    </li>
  );
}

export function PlanReview({ root }: { root: string }) {
  const { t } = useI18n();
  const { draft, busy } = useGoalDraft(root);
  const profiles = useHubProfiles(root);
  const { team } = useTeam(root);
  const [feedback, setFeedback] = useState("");
  if (!draft) return null;
  const edit = (next: PlanDraft) => setDraft(root, next);
  const changeTask = (id: string, patch: Partial<DraftTask>) => edit({ ...draft, tasks: draft.tasks.map((x) => (x.id === id ? { ...x, ...patch } : x)) });
  const agents = team.filter((m) => m.kind !== "master" && m.id !== "master").map((m) => m.name);
  return (
    <section className="orv-hub__block orv-hub__plan" aria-label={t("agentscreen.plan.title")} data-goal={draft.goalId}>
      <header className="orv-hub__head">
        <h3 className="orv-hub__title">{t("agentscreen.plan.title")}</h3>
        <p className="orv-hub__muted">{t("agentscreen.plan.sub")}</p>
      </header>
      <input aria-label={t("agentscreen.goal.titlePlaceholder")} value={draft.goalTitle} onChange={(e) => edit({ ...draft, goalTitle: e.target.value })} />
      <ol className="orv-hub__list">
        {draft.tasks.map((task, i) => (
          <TaskRow
            key={task.id}
            task={task}
            first={i === 0}
            last={i === draft.tasks.length - 1}
            change={(patch) => changeTask(task.id, patch)}
            move={(d) => edit(moveDraftTask(draft, task.id, d))}
            profiles={profiles}
            agents={agents}
          />
        ))}
      </ol>
      <button type="button" className="orv-hub__btn" data-act="add-task" onClick={() => edit(addDraftTask(draft))}>
        {t("agentscreen.plan.addTask")}
      </button>
      {draft.questions.length > 0 && (
        <div className="orv-hub__plan-questions">
          <h4 className="orv-hub__grouphead">{t("agentscreen.plan.questions")}</h4>
          {draft.questions.map((q) => (
            <label key={q.id} className="orv-hub__field" data-question={q.id}>
              <span>{q.question}</span>
              {q.kind === "choice" && q.choices.length > 0 ? (
                <select value={q.answer} onChange={(e) => edit({ ...draft, questions: draft.questions.map((x) => (x.id === q.id ? { ...x, answer: e.target.value } : x)) })}>
                  <option value="">—</option>
                  {q.choices.map((c) => (
                    <option key={c} value={c}>
                      {c}
                    </option>
                  ))}
                </select>
              ) : (
                <input
                  placeholder={t("agentscreen.plan.answerPlaceholder")}
                  value={q.answer}
                  onChange={(e) => edit({ ...draft, questions: draft.questions.map((x) => (x.id === q.id ? { ...x, answer: e.target.value } : x)) })}
                />
              )}
            </label>
          ))}
        </div>
      )}
      <textarea aria-label={t("agentscreen.plan.refinePlaceholder")} placeholder={t("agentscreen.plan.refinePlaceholder")} value={feedback} onChange={(e) => setFeedback(e.target.value)} />
      <div className="orv-hub__row">
        <button
          type="button"
          className="orv-hub__btn"
          data-act="refine"
          disabled={busy || !feedback.trim()}
          onClick={() => {
            void goalHub()?.refineDraft(root, feedback).then(() => setFeedback(""));
          }}
        >
          {t(busy ? "agentscreen.plan.refining" : "agentscreen.plan.refine")}
        </button>
        <button type="button" className="orv-hub__btn orv-hub__btn--primary" data-act="apply" disabled={busy || !canApply(draft)} onClick={() => goalHub()?.applyDraft(root)}>
          {t("agentscreen.plan.apply")}
        </button>
        <button type="button" className="orv-hub__btn orv-hub__btn--danger" data-act="discard" disabled={busy} onClick={() => goalHub()?.discardDraft(root)}>
          {t("agentscreen.plan.discard")}
        </button>
      </div>
    </section>
  );
}
