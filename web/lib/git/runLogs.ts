// The run logs of a workspace's code tasks, kept in local storage per workspace root: read
// defensively (invalid entries dropped), at most 30 records saved with the unfinished ones first.
import { writeTolerant } from "@/lib/client";

import { TASK_PHASES, type TaskExecution, type TaskPhase } from "./tasks";

export type TaskRunStatus = "running" | "done" | "failed";
export type TaskRunEventType = "assistant" | "tool" | "error" | "status";

export interface TaskRunEvent {
  ts: number;
  type: TaskRunEventType;
  text: string;
  detail?: string;
}

export interface TaskRunLog {
  taskId: string;
  taskTitle: string;
  provider?: "claude" | "codex";
  agentName?: string;
  taskDetail?: string;
  status: TaskRunStatus;
  startedAt: number;
  endedAt?: number;
  events: TaskRunEvent[];
  execution?: TaskExecution;
}

export type TaskRunLogs = Record<string, TaskRunLog>;

export const RUN_LOGS_PREFIX = "orvane:task-run-logs:";
export const MAX_RUN_LOGS = 30;
export const MAX_RUN_EVENTS = 500;

const EVENT_TYPES: readonly string[] = ["assistant", "tool", "error", "status"];
type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const trimmed = (v: unknown): string | undefined => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);

function readEvent(v: unknown): TaskRunEvent | null {
  if (!isObj(v) || !finite(v.ts) || typeof v.type !== "string" || !EVENT_TYPES.includes(v.type) || typeof v.text !== "string") return null;
  const event: TaskRunEvent = { ts: v.ts, type: v.type as TaskRunEventType, text: v.text };
  if (typeof v.detail === "string" && v.detail !== "") event.detail = v.detail;
  return event;
}

export function readExecution(v: unknown): TaskExecution | undefined {
  if (!isObj(v) || !TASK_PHASES.includes(v.phase as TaskPhase)) return undefined;
  const repoRoot = trimmed(v.repoRoot);
  if (!repoRoot) return undefined;
  const out: TaskExecution = { phase: v.phase as TaskPhase, repoRoot, updatedAt: finite(v.updatedAt) ? v.updatedAt : 0 };
  for (const key of ["worktreePath", "branch", "sessionId", "prUrl", "reviewSummary", "error"] as const) {
    const text = trimmed(v[key]);
    if (text) out[key] = text;
  }
  if (finite(v.prNumber)) out.prNumber = v.prNumber;
  if (Number.isInteger(v.reviewAttempts) && (v.reviewAttempts as number) >= 0) out.reviewAttempts = v.reviewAttempts as number;
  return out;
}

function readLog(v: unknown): TaskRunLog | null {
  if (!isObj(v) || typeof v.taskId !== "string" || v.taskId === "" || typeof v.taskTitle !== "string" || !finite(v.startedAt)) return null;
  const status = v.status === "done" || v.status === "failed" ? v.status : "running";
  const log: TaskRunLog = {
    taskId: v.taskId,
    taskTitle: v.taskTitle,
    status,
    startedAt: v.startedAt,
    events: (Array.isArray(v.events) ? v.events : []).map(readEvent).filter((e): e is TaskRunEvent => e != null),
  };
  if (v.provider === "claude" || v.provider === "codex") log.provider = v.provider;
  if (typeof v.agentName === "string") log.agentName = v.agentName;
  if (typeof v.taskDetail === "string") log.taskDetail = v.taskDetail;
  if (finite(v.endedAt)) log.endedAt = v.endedAt;
  const execution = readExecution(v.execution);
  if (execution) log.execution = execution;
  return log;
}

/** The stored logs of a workspace; unreadable storage gives none. */
export function loadTaskRunLogs(workspaceRoot: string): TaskRunLogs {
  let parsed: unknown;
  try {
    const text = localStorage.getItem(RUN_LOGS_PREFIX + workspaceRoot);
    parsed = text == null ? null : JSON.parse(text);
  } catch {
    return {};
  }
  if (!isObj(parsed)) return {};
  const out: TaskRunLogs = {};
  for (const value of Object.values(parsed)) {
    const log = readLog(value);
    if (log) out[log.taskId] = log;
  }
  return out;
}

const unfinished = (log: TaskRunLog) => log.execution != null && log.execution.phase !== "complete" && log.execution.phase !== "failed";

/** At most 30 records: the unfinished executions first, each group newest first. */
export function pruneTaskRunLogs(logs: TaskRunLogs): TaskRunLogs {
  const all = Object.values(logs);
  if (all.length <= MAX_RUN_LOGS) return logs;
  all.sort((a, b) => Number(unfinished(b)) - Number(unfinished(a)) || b.startedAt - a.startedAt);
  return Object.fromEntries(all.slice(0, MAX_RUN_LOGS).map((log) => [log.taskId, log]));
}

/** Writes the logs (pruned) through the space-recovering write; a failure is ignored. */
export function saveTaskRunLogs(workspaceRoot: string, logs: TaskRunLogs): TaskRunLogs {
  const kept = pruneTaskRunLogs(logs);
  try {
    writeTolerant(RUN_LOGS_PREFIX + workspaceRoot, JSON.stringify(kept));
  } catch {
    // kept in the page until the next save
  }
  return kept;
}

/**
 * The operations on a workspace's logs, over a holder of the current value. Each operation but
 * `appendEvent` saves at once; events appended meanwhile reach storage with the next save, or
 * with `flush` (the page calls it when it is hidden or unloads, so that they are not lost).
 */
export function taskRunLogStore(workspaceRoot: string, get: () => TaskRunLogs, set: (logs: TaskRunLogs) => void, now: () => number = Date.now) {
  let unsaved = false;
  const save = (logs: TaskRunLogs) => {
    unsaved = false;
    set(saveTaskRunLogs(workspaceRoot, logs));
  };
  const withLog = (taskId: string, change: (log: TaskRunLog) => TaskRunLog, persist = true) => {
    const logs = get();
    const log = logs[taskId];
    if (!log) return;
    const next = { ...logs, [taskId]: change(log) };
    if (persist) save(next);
    else {
      unsaved = true;
      set(next);
    }
  };
  return {
    startLog(taskId: string, meta: { taskTitle: string; provider?: "claude" | "codex"; agentName?: string; taskDetail?: string }) {
      const logs = get();
      const at = now();
      const log: TaskRunLog = { taskId, ...meta, status: "running", startedAt: at, events: [{ ts: at, type: "status", text: "시작" }] };
      const previous = logs[taskId]?.execution;
      if (previous) log.execution = previous;
      save({ ...logs, [taskId]: log });
    },
    appendEvent(taskId: string, event: Omit<TaskRunEvent, "ts">) {
      withLog(
        taskId,
        (log) => {
          const kept = log.events.length >= MAX_RUN_EVENTS ? log.events.slice(log.events.length - MAX_RUN_EVENTS + 1) : log.events.slice();
          kept.push({ ...event, ts: now() });
          return { ...log, events: kept };
        },
        false,
      );
    },
    updateExecution(taskId: string, patch: Partial<TaskExecution> & Pick<TaskExecution, "phase" | "repoRoot">) {
      withLog(taskId, (log) => {
        const at = now();
        const previous = log.execution ?? { phase: patch.phase, repoRoot: patch.repoRoot, updatedAt: at };
        return { ...log, execution: { ...previous, ...patch, updatedAt: at } };
      });
    },
    finishLog(taskId: string, status: TaskRunStatus, text?: string) {
      withLog(taskId, (log) => {
        const at = now();
        const events = text?.trim() ? [...log.events, { ts: at, type: "status" as const, text: text.trim() }].slice(-MAX_RUN_EVENTS) : log.events;
        return { ...log, status, endedAt: at, events };
      });
    },
    remove(taskId: string) {
      const logs = get();
      if (!logs[taskId]) return;
      const next = { ...logs };
      delete next[taskId];
      save(next);
    },
    clear() {
      save({});
    },
    /** Saves events appended since the last save, if any. */
    flush() {
      if (unsaved) save(get());
    },
  };
}

export type TaskRunLogStore = ReturnType<typeof taskRunLogStore>;

export interface TaskRunLogHolder extends TaskRunLogStore {
  root: string;
  /** The current logs (the same object until they change). */
  logs(): TaskRunLogs;
  subscribe(listener: () => void): () => void;
}

const holders = new Map<string, TaskRunLogHolder>();

/**
 * The one holder of a root's logs in this window, shared by the task pipeline and the views: loaded
 * from storage when first asked for, changed only through its operations.
 */
export function taskRunLogHolder(workspaceRoot: string): TaskRunLogHolder {
  const known = holders.get(workspaceRoot);
  if (known) return known;
  let current = loadTaskRunLogs(workspaceRoot);
  const listeners = new Set<() => void>();
  const store = taskRunLogStore(
    workspaceRoot,
    () => current,
    (next) => {
      current = next;
      for (const l of [...listeners]) l();
    },
  );
  const holder: TaskRunLogHolder = {
    ...store,
    root: workspaceRoot,
    logs: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  holders.set(workspaceRoot, holder);
  return holder;
}
