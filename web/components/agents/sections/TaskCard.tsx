// One task on the board: origin, step, goal link, tags, agent and AI profile, workflow, plan,
// result documents, recent activities, execution phase and its actions.
import { useEffect, useRef, useState } from "react";

import { type ActivityEntry, type AgentTask, type HubRunLog, type TaskStatus, type Workflow, TASK_STATUSES, removeTask, setTaskStatus, useReviewStarter, useTaskRunner } from "@/lib/agents";
import { openOutsideLink } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { openDocument } from "@/lib/workspace";

import { closeHub, revealItem, viewRunLog } from "../hubState";
import { shownStatus } from "../tasks";
import { flash } from "./SectionHead";

const STATUS_KEY = (s: TaskStatus) => `agentscreen.task.status.${s}`;

export interface TaskCardProps {
  root: string;
  isDesktop: boolean;
  task: AgentTask;
  workflow?: Workflow;
  activities: readonly ActivityEntry[];
  runLog?: HubRunLog;
  reveal: number | null;
}

function RunButton({ root, task }: { root: string; task: AgentTask }) {
  const { t } = useI18n();
  const { runner, running } = useTaskRunner();
  if (!runner) return null;
  const busy = running.has(task.id);
  const refusal = busy ? null : runner.refusal(root, task);
  return (
    <button type="button" className="orv-hub__btn" data-act="run" disabled={busy || refusal != null} title={refusal ?? undefined} onClick={() => void runner.run(root, task)}>
      {t(busy ? "agentscreen.task.running" : "agentscreen.task.run")}
    </button>
  );
}

function ReviewButton({ root, task }: { root: string; task: AgentTask }) {
  const { t } = useI18n();
  const starter = useReviewStarter();
  if (!starter) return null;
  return (
    <button
      type="button"
      className="orv-hub__btn"
      data-act="review"
      onClick={() => starter.start({ kind: "task", root, id: task.id, title: task.title, ...(task.detail ? { text: task.detail } : {}) })}
    >
      {t("agentscreen.task.review")}
    </button>
  );
}

export function TaskCard({ root, task, workflow, activities, runLog, reveal }: TaskCardProps) {
  const { t } = useI18n();
  const { running } = useTaskRunner();
  const [flow, setFlow] = useState(false);
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (reveal != null) flash(ref.current);
  }, [reveal]);
  const status = shownStatus(task, running);
  const lane = TASK_STATUSES.indexOf(status);
  const move = (by: number) => setTaskStatus(root, task.id, TASK_STATUSES[lane + by]);
  return (
    <article ref={ref} className="orv-hub__card orv-hub__task" data-task={task.id} data-status={status}>
      <div className="orv-hub__meta">
        {task.origin && <span className="orv-hub__chip">{t(`agentscreen.task.origin.${task.origin}`)}</span>}
        {task.order != null && <span className="orv-hub__chip">{t("agentscreen.task.order", { order: task.order })}</span>}
        {runLog?.phase && <span className="orv-hub__chip orv-hub__chip--phase">{t(`agentscreen.task.execution.${runLog.phase}`)}</span>}
      </div>
      <h3 className="orv-hub__card-title">{task.title}</h3>
      {task.detail && <p className="orv-hub__card-detail">{task.detail}</p>}
      {task.tags.length > 0 && (
        <div className="orv-hub__tags">
          {task.tags.map((tag) => (
            <span key={tag} className="orv-hub__tag">
              #{tag}
            </span>
          ))}
        </div>
      )}
      <div className="orv-hub__fields">
        <span>
          {t("agentscreen.task.agent")}: {task.agentName ?? t("agentscreen.task.agent.none")}
        </span>
        <span title={t("agentscreen.org.profileHint")}>
          {t(task.aiProfileId ? "agentscreen.task.aiProfile.override" : "agentscreen.task.aiProfile.inherited")}
          {task.aiProfileId ? `: ${task.aiProfileId}` : ""}
        </span>
      </div>
      {workflow && (
        <div className="orv-hub__flow">
          <span>
            {t("agentscreen.task.workflow")}: {workflow.name}
          </span>
          <button type="button" className="orv-hub__link" aria-expanded={flow} onClick={() => setFlow(!flow)}>
            {t("agentscreen.task.toggleFlow")}
          </button>
          {flow && <pre className="orv-hub__diagram">{workflow.diagram}</pre>}
        </div>
      )}
      {task.plan && task.plan.length > 0 && (
        <ol className="orv-hub__plan">
          {task.plan.map((step, i) => (
            <li key={i}>{step}</li>
          ))}
        </ol>
      )}
      {task.resultDocs && task.resultDocs.length > 0 && (
        <div className="orv-hub__docs" aria-label={t("agentscreen.task.docs")}>
          {task.resultDocs.map((doc) => (
            <button key={doc} type="button" className="orv-hub__link" onClick={() => {
                closeHub();
                openDocument({ root, relPath: doc });
              }}>
              {doc}
            </button>
          ))}
        </div>
      )}
      <ul className="orv-hub__activities">
        {activities.length === 0 ? <li className="orv-hub__muted">{t("agentscreen.task.activities.none")}</li> : activities.slice(0, 3).map((a) => <li key={a.id}>{a.title}</li>)}
      </ul>
      <div className="orv-hub__row">
        {task.goalId && (
          <button type="button" className="orv-hub__link" onClick={() => revealItem("goal", task.goalId!)}>
            {t("agentscreen.task.goalJump")}
          </button>
        )}
        <RunButton root={root} task={task} />
        <ReviewButton root={root} task={task} />
        {runLog?.prUrl && (
          <button type="button" className="orv-hub__link" onClick={() => void openOutsideLink(runLog.prUrl!)}>
            {t("agentscreen.task.execution.openPr")}
          </button>
        )}
        {runLog && (
          <button type="button" className="orv-hub__btn" data-act="log" onClick={() => viewRunLog(task.id)}>
            {t("agentscreen.task.viewLog")}
          </button>
        )}
        <button type="button" className="orv-hub__btn" aria-label={t("agentscreen.task.moveLeft")} disabled={lane <= 0} onClick={() => move(-1)}>
          ←
        </button>
        <button type="button" className="orv-hub__btn" aria-label={t("agentscreen.task.moveRight")} disabled={lane >= TASK_STATUSES.length - 1} onClick={() => move(1)}>
          →
        </button>
        <select aria-label={t("agentscreen.task.col.status")} value={status} onChange={(e) => setTaskStatus(root, task.id, e.target.value as TaskStatus)}>
          {TASK_STATUSES.map((s) => (
            <option key={s} value={s}>
              {t(STATUS_KEY(s))}
            </option>
          ))}
        </select>
        <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => removeTask(root, task.id)}>
          {t("common.delete")}
        </button>
      </div>
    </article>
  );
}
