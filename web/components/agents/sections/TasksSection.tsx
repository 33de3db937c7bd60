// "Tasks": the board or the table, the filters, the add form, bulk delete and "Recommend tasks".
import { useEffect, useMemo, useState } from "react";

import { type ActivityEntry, type HubRunLog, TASK_STATUSES, type TaskStatus, clearTasks, displayTeam, isMaster, useActivities, useHubRunLogs, useTaskRunner, useTasks, useTeam, useWorkflows } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { useHubState } from "../hubState";
import { confirmed } from "../Rich";
import { NO_FILTER, type TaskFilter, filterTasks, shownStatus } from "../tasks";
import { useRecommend } from "../useRecommend";
import { SectionHead } from "./SectionHead";
import { TaskAddForm } from "./TaskAddForm";
import { TaskBoard } from "./TaskBoard";
import { TaskFilters } from "./TaskFilters";
import { TaskTable } from "./TaskTable";

function BulkDelete({ root, counts, total }: { root: string; counts: Record<TaskStatus, number>; total: number }) {
  const { t } = useI18n();
  const run = (value: string) => {
    const status = TASK_STATUSES.find((s) => s === value);
    const count = status ? counts[status] : total;
    const label = status ? t(`agentscreen.task.status.${status}`) : t("agentscreen.task.delete.allStatuses");
    if (count > 0 && confirmed(t("agentscreen.task.delete.confirm", { count, label }))) clearTasks(root, status);
  };
  return (
    <select aria-label={t("agentscreen.task.delete.aria")} value="" onChange={(e) => run(e.target.value)}>
      <option value="">{t("agentscreen.task.delete.aria")}</option>
      {TASK_STATUSES.map((s) => (
        <option key={s} value={s} disabled={counts[s] === 0}>
          {t("agentscreen.task.delete.status", { status: t(`agentscreen.task.status.${s}`), count: counts[s] })}
        </option>
      ))}
      <option value="all">{t("agentscreen.task.delete.all", { count: total })}</option>
    </select>
  );
}

export function TasksSection({ root, isDesktop }: SectionProps) {
  const { t } = useI18n();
  const tasks = useTasks(root);
  const { team } = useTeam(root);
  const workflows = useWorkflows(root);
  const activities = useActivities(root);
  const logs = useHubRunLogs(root);
  const { running } = useTaskRunner();
  const { reveal } = useHubState();
  const recommend = useRecommend(root, "tasks");
  const [view, setView] = useState<"board" | "table">("board");
  const [adding, setAdding] = useState(false);
  const [filter, setFilter] = useState<TaskFilter>(NO_FILTER);
  useEffect(() => {
    if (reveal?.kind === "task") setView("board");
  }, [reveal]);

  const members = useMemo(() => displayTeam(team).filter((m) => !isMaster(m) && !m.proposedByAgent), [team]);
  const workflowMap = useMemo(() => new Map(workflows.map((w) => [w.id, w])), [workflows]);
  const activityMap = useMemo(() => {
    const map = new Map<string, ActivityEntry[]>();
    for (const a of activities) if (a.taskId) map.set(a.taskId, [...(map.get(a.taskId) ?? []), a]);
    return map;
  }, [activities]);
  const logMap = useMemo(() => new Map<string, HubRunLog>(logs.map((l) => [l.taskId, l])), [logs]);
  const counts = { todo: 0, doing: 0, done: 0 } as Record<TaskStatus, number>;
  for (const task of tasks) counts[shownStatus(task, running)]++;
  const shown = filterTasks(tasks, filter, running, view === "table");
  const list = { root, isDesktop, tasks: shown, workflows: workflowMap, activities: activityMap, runLogs: logMap };

  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.task.title")}>
      <SectionHead title={t("agentscreen.task.title")} sub={t("agentscreen.task.sub")}>
        <div className="orv-hub__seg" role="group" aria-label={t("agentscreen.task.view")}>
          {(["board", "table"] as const).map((v) => (
            <button key={v} type="button" className="orv-hub__btn" aria-pressed={view === v} onClick={() => setView(v)}>
              {t(`agentscreen.task.view.${v}`)}
            </button>
          ))}
        </div>
        <button type="button" className="orv-hub__btn" disabled={recommend.busy} onClick={recommend.run}>
          {t(recommend.busy ? "agentscreen.org.recommending" : "agentscreen.task.recommend")}
        </button>
        <button type="button" className="orv-hub__btn orv-hub__btn--primary" onClick={() => setAdding(true)}>
          {t("agentscreen.task.add")}
        </button>
        {tasks.length > 0 && <BulkDelete root={root} counts={counts} total={tasks.length} />}
      </SectionHead>
      {adding && <TaskAddForm root={root} members={members} workflows={workflows} onDone={() => setAdding(false)} />}
      {tasks.length === 0 ? (
        <p className="orv-hub__empty">{t("agentscreen.task.empty")}</p>
      ) : (
        <>
          <TaskFilters tasks={tasks} filter={filter} withStatus={view === "table"} onChange={setFilter} />
          {view === "board" ? <TaskBoard {...list} /> : <TaskTable {...list} />}
        </>
      )}
    </section>
  );
}
