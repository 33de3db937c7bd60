// "Needs your answer": pending decisions first, then newest; choices as buttons or a free answer
// (Ctrl+Enter answers), "Later", "Delete this request"; "Delete all" archives the goals waiting.
import { useState } from "react";

import {
  type Decision,
  answerDecision,
  clearDecisions,
  dismissDecision,
  goalHub,
  readDecisions,
  removeDecision,
  setGoalStatus,
  useDecisions,
  useGoals,
  useTasks,
} from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { confirmed } from "../Rich";

/** Clears every decision; the goals with a pending question go to the archive so they will not run again. */
export function clearAllDecisions(root: string): void {
  // the goal runs stop the goals too
  const hub = goalHub();
  if (hub) {
    hub.clear(root);
    return;
  }
  const waiting = new Set(readDecisions(root).filter((d) => d.status === "pending" && !d.report && d.goalId).map((d) => d.goalId!));
  clearDecisions(root);
  for (const goalId of waiting) setGoalStatus(root, goalId, "archived");
}

function DecisionItem({ root, decision, goal, task }: { root: string; decision: Decision; goal?: string; task?: string }) {
  const { t } = useI18n();
  const [answer, setAnswer] = useState("");
  const pending = decision.status === "pending";
  const submit = (text: string) => {
    if (!text.trim()) return;
    const hub = goalHub();
    if (hub) hub.answer(root, decision.id, text);
    else answerDecision(root, decision.id, text);
  };
  return (
    <li className="orv-hub__card orv-hub__decision" data-decision={decision.id} data-status={decision.status}>
      <p className="orv-hub__card-title">{decision.question}</p>
      {decision.detail && <p className="orv-hub__card-detail">{decision.detail}</p>}
      {goal && <p className="orv-hub__muted">{t("decisions.forGoal", { goal })}</p>}
      {task && <p className="orv-hub__muted">{t("decisions.forTask", { task })}</p>}
      {pending ? (
        <>
          {decision.kind === "choice" && decision.choices.length > 0 ? (
            <div className="orv-hub__row">
              {decision.choices.map((c) => (
                <button key={c} type="button" className="orv-hub__btn" onClick={() => submit(c)}>
                  {c}
                </button>
              ))}
            </div>
          ) : (
            <textarea
              aria-label={t("decisions.placeholder")}
              placeholder={t("decisions.placeholder")}
              value={answer}
              onChange={(e) => setAnswer(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
                  e.preventDefault();
                  submit(answer);
                }
              }}
            />
          )}
          <div className="orv-hub__row">
            {decision.kind !== "choice" && (
              <button type="button" className="orv-hub__btn orv-hub__btn--primary" disabled={!answer.trim()} onClick={() => submit(answer)}>
                {t("decisions.submit")}
              </button>
            )}
            <button type="button" className="orv-hub__btn" onClick={() => (goalHub()?.dismiss(root, decision.id) ?? dismissDecision(root, decision.id))}>
              {t("decisions.dismiss")}
            </button>
            <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => (goalHub()?.remove(root, decision.id) ?? removeDecision(root, decision.id))}>
              {t("decisions.remove")}
            </button>
          </div>
        </>
      ) : (
        <p className="orv-hub__muted">
          {t(decision.status === "answered" ? "decisions.answered" : "decisions.dismissed")}
          {decision.answer ? ` · ${decision.answer}` : ""}
        </p>
      )}
    </li>
  );
}

export function DecisionList({ root }: { root: string }) {
  const { t } = useI18n();
  const { decisions, pendingCount } = useDecisions(root);
  const { goals } = useGoals(root);
  const tasks = useTasks(root);
  if (pendingCount === 0) return null;
  const shown = decisions.filter((d) => !d.report);
  return (
    <section className="orv-hub__block" aria-label={t("decisions.title")}>
      <header className="orv-hub__head">
        <h3 className="orv-hub__title">{t("decisions.title")}</h3>
        <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => confirmed(t("decisions.clearAllConfirm")) && clearAllDecisions(root)}>
          {t("common.deleteAll")}
        </button>
      </header>
      {shown.length === 0 ? (
        <p className="orv-hub__empty">{t("decisions.empty")}</p>
      ) : (
        <ul className="orv-hub__list">
          {shown.map((d) => (
            <DecisionItem
              key={d.id}
              root={root}
              decision={d}
              goal={d.goalId ? goals.find((g) => g.id === d.goalId)?.title : undefined}
              task={d.taskId ? tasks.find((x) => x.id === d.taskId)?.title : undefined}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
