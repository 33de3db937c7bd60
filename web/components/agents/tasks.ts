// The task views' rules: the status a task shows (a task running in this window is in progress
// whatever its stored status), the filters and the table's sorting.
import { type AgentTask, type TaskSortKey, type TaskStatus, sortTasks } from "@/lib/agents";

export const shownStatus = (task: AgentTask, running: ReadonlySet<string>): TaskStatus => (running.has(task.id) ? "doing" : task.status);

export interface TaskFilter {
  tags: readonly string[];
  owner: string;
  /** The table only; "" for every status. */
  status: TaskStatus | "";
}

export const NO_FILTER: TaskFilter = { tags: [], owner: "", status: "" };

export const ownerOf = (task: AgentTask): string => task.agentName ?? task.agentId ?? "";

/** Tasks carrying every chosen tag, of the chosen owner and (in the table) status. */
export function filterTasks(tasks: readonly AgentTask[], filter: TaskFilter, running: ReadonlySet<string>, withStatus: boolean): AgentTask[] {
  return tasks.filter(
    (t) =>
      filter.tags.every((tag) => t.tags.includes(tag)) &&
      (!filter.owner || ownerOf(t) === filter.owner) &&
      (!withStatus || !filter.status || shownStatus(t, running) === filter.status),
  );
}

export interface TableSort {
  key: TaskSortKey;
  descending: boolean;
}

/** Created and modified start newest first; title and status start ascending. */
export const firstDirection = (key: TaskSortKey): boolean => key === "created" || key === "updated";

/** The sort after a click on a column's heading: the same column turns around. */
export const nextSort = (current: TableSort, key: TaskSortKey): TableSort =>
  current.key === key ? { key, descending: !current.descending } : { key, descending: firstDirection(key) };

export const DEFAULT_SORT: TableSort = { key: "created", descending: true };

export function sortedTasks(tasks: readonly AgentTask[], sort: TableSort): AgentTask[] {
  return sortTasks(tasks, sort.key, sort.descending);
}
