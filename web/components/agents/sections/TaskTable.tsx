// The table: title, status, owner, tags, created, modified, activity and actions; sortable by
// title, status, created and modified.
import { useState } from "react";

import { type TaskSortKey, removeTask, useTaskRunner } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { revealItem, viewRunLog } from "../hubState";
import { DEFAULT_SORT, nextSort, ownerOf, shownStatus, sortedTasks, type TableSort } from "../tasks";
import type { TaskListProps } from "./TaskBoard";

const COLUMNS: ReadonlyArray<{ id: string; key: string; sort?: TaskSortKey }> = [
  { id: "title", key: "agentscreen.task.col.title", sort: "title" },
  { id: "status", key: "agentscreen.task.col.status", sort: "status" },
  { id: "owner", key: "agentscreen.task.col.agent" },
  { id: "tags", key: "agentscreen.task.col.tags" },
  { id: "created", key: "agentscreen.task.col.created", sort: "created" },
  { id: "updated", key: "agentscreen.task.col.updated", sort: "updated" },
  { id: "activity", key: "agentscreen.task.col.activity" },
  { id: "actions", key: "agentscreen.task.col.actions" },
];

const day = (ms: number) => (Number.isFinite(ms) && ms > 0 ? new Date(ms).toLocaleDateString() : "");

export function TaskTable({ root, tasks, activities, runLogs }: TaskListProps) {
  const { t } = useI18n();
  const { running } = useTaskRunner();
  const [sort, setSort] = useState<TableSort>(DEFAULT_SORT);
  const rows = sortedTasks(tasks, sort);
  return (
    <table className="orv-hub__table">
      <thead>
        <tr>
          {COLUMNS.map((c) => (
            <th key={c.id} aria-sort={c.sort && sort.key === c.sort ? (sort.descending ? "descending" : "ascending") : undefined}>
              {c.sort ? (
                <button type="button" className="orv-hub__sort" data-sort={c.sort} onClick={() => setSort(nextSort(sort, c.sort!))}>
                  {t(c.key)}
                  {sort.key === c.sort ? (sort.descending ? " ↓" : " ↑") : ""}
                </button>
              ) : (
                t(c.key)
              )}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((task) => {
          const acts = activities.get(task.id) ?? [];
          return (
            <tr key={task.id} data-task={task.id}>
              <td>
                <button type="button" className="orv-hub__link" onClick={() => revealItem("task", task.id)}>
                  {task.title}
                </button>
              </td>
              <td>{t(`agentscreen.task.status.${shownStatus(task, running)}`)}</td>
              <td>{ownerOf(task) || t("agentscreen.task.agent.none")}</td>
              <td>{task.tags.map((tag) => `#${tag}`).join(" ")}</td>
              <td>{day(Date.parse(task.createdAt))}</td>
              <td>{day(task.updatedAt)}</td>
              <td>{acts[0]?.title ?? ""}</td>
              <td>
                {runLogs.has(task.id) && (
                  <button type="button" className="orv-hub__link" onClick={() => viewRunLog(task.id)}>
                    {t("agentscreen.task.viewLog")}
                  </button>
                )}
                <button type="button" className="orv-hub__link" onClick={() => removeTask(root, task.id)}>
                  {t("common.delete")}
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
