// The tasks of a workspace: the payload of `.orvane/tasks.json` and of the local store
// "orvane:workspace-tasks:" + root, new tasks first.
import { newId, type PathChange } from "@/lib/workspace";

import { logActivity } from "./activity";
import { type Fields, defined, readList, text } from "./codec";
import { followPaths } from "./paths";
import { listStore } from "./store";

export const TASK_STATUSES = ["todo", "doing", "done"] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];
export const TASK_ORIGINS = ["master", "focus", "inbox", "review"] as const;
export type TaskOrigin = (typeof TASK_ORIGINS)[number];

export interface AgentTask {
  id: string;
  title: string;
  detail: string;
  status: TaskStatus;
  tags: string[];
  agentId?: string;
  agentName?: string;
  aiProfileId?: string;
  goalId?: string;
  workflowId?: string;
  order?: number;
  plan?: string[];
  resultDocs?: string[];
  proposedByAgent?: true;
  origin?: TaskOrigin;
  sourceKey?: string;
  createdAt: string;
  updatedAt: number;
}

export const TASKS_CHANGED = "orvane:tasks-changed";
export const TASKS_APPLIED = "orvane:tasks-applied";

/** Tags trimmed, leading "#" removed, blanks dropped, repeats dropped case-insensitively (first spelling kept). */
export function normalizeTags(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const v of value) {
    if (typeof v !== "string") continue;
    const tag = v.trim().replace(/^#+/, "").trim();
    const lower = tag.toLowerCase();
    if (!tag || seen.has(lower)) continue;
    seen.add(lower);
    out.push(tag);
  }
  return out;
}

function texts(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const list = value.filter((v): v is string => typeof v === "string" && v.trim() !== "");
  return list.length > 0 ? list : undefined;
}

const finite = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

function readTask(v: Fields): AgentTask | null {
  const id = text(v.id);
  const title = text(v.title);
  if (!id || !title) return null;
  return defined<AgentTask>({
    id,
    title,
    detail: typeof v.detail === "string" ? v.detail : "",
    status: TASK_STATUSES.find((s) => s === v.status) ?? "todo",
    tags: normalizeTags(v.tags),
    agentId: text(v.agentId),
    agentName: text(v.agentName),
    aiProfileId: text(v.aiProfileId),
    goalId: text(v.goalId),
    workflowId: text(v.workflowId),
    order: finite(v.order),
    plan: texts(v.plan),
    resultDocs: texts(v.resultDocs),
    proposedByAgent: v.proposedByAgent === true ? true : undefined,
    origin: TASK_ORIGINS.find((o) => o === v.origin),
    sourceKey: text(v.sourceKey),
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: finite(v.updatedAt) ?? 0,
  });
}

/** Reads any value as a task list: invalid entries and later repeats of an id are dropped. */
export function coerceTasks(value: unknown): AgentTask[] {
  return readList(value, readTask);
}

export const taskStore = listStore("orvane:workspace-tasks:", coerceTasks, TASKS_CHANGED);
export const tasksKey = taskStore.key;
export const readTasks = taskStore.read;

export interface NewTask {
  title: string;
  detail?: string;
  status?: string;
  tags?: readonly string[];
  agentId?: string;
  agentName?: string;
  aiProfileId?: string;
  goalId?: string;
  workflowId?: string;
  order?: number;
  origin?: TaskOrigin;
  sourceKey?: string;
}

function makeTask(input: NewTask, now: Date, proposed: boolean): AgentTask | null {
  const title = typeof input.title === "string" ? input.title.trim() : "";
  if (!title) return null;
  const opt = (v: string | undefined) => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);
  return defined<AgentTask>({
    id: newId("task-"),
    title,
    detail: typeof input.detail === "string" ? input.detail.trim() : "",
    status: TASK_STATUSES.find((s) => s === input.status) ?? "todo",
    tags: normalizeTags(input.tags),
    agentId: opt(input.agentId),
    agentName: opt(input.agentName),
    aiProfileId: opt(input.aiProfileId),
    goalId: opt(input.goalId),
    workflowId: opt(input.workflowId),
    order: finite(input.order),
    proposedByAgent: proposed ? true : undefined,
    origin: TASK_ORIGINS.find((o) => o === input.origin),
    sourceKey: opt(input.sourceKey),
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
  });
}

/** Adds a task first; answers it, or null for no root, a blank title or a refused write. */
export function addTask(root: string, input: NewTask, now: Date = new Date()): AgentTask | null {
  if (!root) return null;
  const task = makeTask(input, now, false);
  if (!task) return null;
  return taskStore.write(root, [task, ...readTasks(root)]) ? task : null;
}

export interface TaskChanges {
  title?: string;
  detail?: string;
  tags?: readonly string[];
  agentId?: string;
  agentName?: string;
  aiProfileId?: string;
  goalId?: string;
  workflowId?: string;
  order?: number;
  plan?: readonly string[];
  resultDocs?: readonly string[];
  status?: TaskStatus;
}

/** The task with `changes` applied (the id never changes); `updatedAt` bumped. */
export function applyTaskChanges(task: AgentTask, changes: TaskChanges, now: number): AgentTask {
  const next: Record<string, unknown> = { ...task };
  const setOrDrop = (key: string, v: string | undefined) => {
    if (v === undefined) return;
    const t = v.trim();
    if (t) next[key] = t;
    else delete next[key];
  };
  if (typeof changes.title === "string" && changes.title.trim()) next.title = changes.title.trim();
  if (typeof changes.detail === "string") next.detail = changes.detail.trim();
  if (changes.tags !== undefined) next.tags = normalizeTags(changes.tags);
  if (changes.agentId !== undefined || changes.agentName !== undefined) {
    setOrDrop("agentId", changes.agentId ?? "");
    setOrDrop("agentName", changes.agentName ?? "");
  }
  setOrDrop("aiProfileId", changes.aiProfileId);
  setOrDrop("goalId", changes.goalId);
  setOrDrop("workflowId", changes.workflowId);
  if (changes.order !== undefined) {
    if (Number.isFinite(changes.order)) next.order = changes.order;
    else delete next.order;
  }
  for (const key of ["plan", "resultDocs"] as const) {
    const list = changes[key];
    if (list === undefined) continue;
    const kept = texts(list);
    if (kept) next[key] = kept;
    else delete next[key];
  }
  if (changes.status !== undefined) next.status = TASK_STATUSES.find((s) => s === changes.status) ?? task.status;
  next.updatedAt = now;
  return readTask(next) ?? task;
}

function changeTask(root: string, id: string, change: (t: AgentTask) => AgentTask): boolean {
  const tasks = readTasks(root);
  const i = tasks.findIndex((t) => t.id === id);
  if (i < 0) return false;
  tasks[i] = change(tasks[i]);
  return taskStore.write(root, tasks);
}

export function updateTask(root: string, id: string, changes: TaskChanges, now: number = Date.now()): boolean {
  return changeTask(root, id, (t) => applyTaskChanges(t, changes, now));
}

export function setTaskStatus(root: string, id: string, status: TaskStatus, now: number = Date.now()): boolean {
  return changeTask(root, id, (t) => applyTaskChanges(t, { status }, now));
}

export function removeTask(root: string, id: string): boolean {
  const tasks = readTasks(root);
  const kept = tasks.filter((t) => t.id !== id);
  return kept.length !== tasks.length && taskStore.write(root, kept);
}

/** Removes the tasks of `status`, or all without one; writes only when something matched. */
export function clearTasks(root: string, status?: TaskStatus): boolean {
  const tasks = readTasks(root);
  const kept = status ? tasks.filter((t) => t.status !== status) : [];
  return kept.length !== tasks.length && taskStore.write(root, kept);
}

/**
 * Adds the master's proposals whose titles (trimmed, any case) no task or earlier proposal has,
 * before the others; logs "태스크 생성" when any were added. Answers the created tasks.
 */
export function addProposedTasks(root: string, candidates: readonly NewTask[], now: Date = new Date()): AgentTask[] {
  if (!root) return [];
  const tasks = readTasks(root);
  const seen = new Set(tasks.map((t) => t.title.trim().toLowerCase()));
  const made: AgentTask[] = [];
  for (const c of candidates) {
    const task = makeTask(c, now, true);
    if (!task) continue;
    const key = task.title.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    made.push(task);
  }
  if (made.length === 0 || !taskStore.write(root, [...made, ...tasks])) return [];
  logActivity(root, { agentId: "master", agentName: "마스터", kind: "master-run", title: "태스크 생성", detail: `새 태스크 ${made.length}` });
  return made;
}

export type TaskSortKey = "created" | "updated" | "title" | "status";

const STATUS_RANK: Record<TaskStatus, number> = { todo: 0, doing: 1, done: 2 };
const titleOrder = new Intl.Collator(undefined, { sensitivity: "base" });

/** Sorted by `key` in the given direction; ties go to the most recently updated, whatever the direction. */
export function sortTasks(tasks: readonly AgentTask[], key: TaskSortKey, descending = false): AgentTask[] {
  const compare = (a: AgentTask, b: AgentTask): number => {
    switch (key) {
      case "created":
        return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
      case "updated":
        return a.updatedAt - b.updatedAt;
      case "title":
        return titleOrder.compare(a.title, b.title);
      case "status":
        return STATUS_RANK[a.status] - STATUS_RANK[b.status];
    }
  };
  return [...tasks].sort((a, b) => {
    const c = compare(a, b);
    if (c !== 0) return descending ? -c : c;
    return b.updatedAt - a.updatedAt;
  });
}

/** Every tag of every task, one spelling per lower-cased tag (the first met), sorted case-insensitively. */
export function taskTags(tasks: readonly AgentTask[]): string[] {
  const byLower = new Map<string, string>();
  for (const t of tasks) for (const tag of t.tags) if (!byLower.has(tag.toLowerCase())) byLower.set(tag.toLowerCase(), tag);
  return [...byLower.values()].sort((a, b) => {
    const x = a.toLowerCase();
    const y = b.toLowerCase();
    return x < y ? -1 : x > y ? 1 : 0;
  });
}

/**
 * The list with task `id` swapped with its neighbour and every task numbered `order` 1..n in list
 * order; null for a move past either end or an unknown id (nothing changes).
 */
export function moveTask(list: readonly AgentTask[], id: string, direction: "up" | "down"): AgentTask[] | null {
  const i = list.findIndex((t) => t.id === id);
  const j = direction === "up" ? i - 1 : i + 1;
  if (i < 0 || j < 0 || j >= list.length) return null;
  const next = [...list];
  [next[i], next[j]] = [next[j], next[i]];
  return next.map((t, k) => ({ ...t, order: k + 1 }));
}

/** Moves a task within the given view of a root's tasks and stores the new numbering. */
export function moveTaskInList(root: string, list: readonly AgentTask[], id: string, direction: "up" | "down"): boolean {
  const moved = moveTask(list, id, direction);
  if (!moved) return false;
  const byId = new Map(moved.map((t) => [t.id, t]));
  return taskStore.write(
    root,
    readTasks(root).map((t) => byId.get(t.id) ?? t),
  );
}

/** Every task's result documents after a rename or move; a task changes only when a path did. */
export function followTaskDocs(root: string, change: PathChange, now: number = Date.now()): boolean {
  const tasks = readTasks(root);
  let changed = false;
  const next = tasks.map((t) => {
    const docs = followPaths(t.resultDocs, change, root);
    if (!docs) return t;
    changed = true;
    return { ...t, resultDocs: docs, updatedAt: now };
  });
  return changed && taskStore.write(root, next);
}
