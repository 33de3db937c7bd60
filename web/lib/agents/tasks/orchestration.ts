// The progress of one goal's run: which of its tasks wait, run, finished or failed. Kept in
// `.orvane/orchestration-runs.json` (its local copy "orvane:orchestration-runs:" + root) so that
// an interrupted run resumes after a restart. The operations are pure functions of a run and a
// time; the store keeps one run per goal, newest first, at most 100.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";

import { isObject, text } from "../codec";

export type OrchestrationStatus = "running" | "done" | "failed";

export interface OrchestrationRun {
  threadId: string;
  goalId: string;
  status: OrchestrationStatus;
  queue: string[];
  inFlight: string[];
  completed: string[];
  failed: string[];
  startedAt: number;
  updatedAt: number;
  attempt: number;
  finalizedAt?: number;
}

export const ORCHESTRATION_CHANGED = "orvane:orchestration-runs-changed";
export const ORCHESTRATION_APPLIED = "orvane:orchestration-runs-applied";
export const ORCHESTRATION_LIMIT = 100;
export const orchestrationKey = (root: string) => `orvane:orchestration-runs:${root}`;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Unique non-empty ids, in order. */
function ids(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const v of value) {
    const id = text(v);
    if (id && !out.includes(id)) out.push(id);
  }
  return out;
}

const unique = (list: readonly string[]) => [...new Set(list)];

function readRun(v: unknown): OrchestrationRun | null {
  if (!isObject(v)) return null;
  const goalId = text(v.goalId);
  if (!goalId) return null;
  const run: OrchestrationRun = {
    threadId: text(v.threadId) ?? goalId,
    goalId,
    status: v.status === "done" || v.status === "failed" ? v.status : "running",
    queue: ids(v.queue),
    inFlight: ids(v.inFlight),
    completed: ids(v.completed),
    failed: ids(v.failed),
    startedAt: finite(v.startedAt) ? v.startedAt : 0,
    updatedAt: finite(v.updatedAt) ? v.updatedAt : 0,
    attempt: finite(v.attempt) && v.attempt >= 0 ? Math.floor(v.attempt) : 0,
  };
  if (finite(v.finalizedAt)) run.finalizedAt = v.finalizedAt;
  return run;
}

/** The runs of a stored payload: invalid ones dropped, the first of a repeated thread kept, at most 100. */
export function coerceOrchestrationRuns(value: unknown): OrchestrationRun[] {
  const list = Array.isArray(value) ? value : isObject(value) && Array.isArray(value.data) ? value.data : [];
  const out: OrchestrationRun[] = [];
  const seen = new Set<string>();
  for (const raw of list) {
    const run = readRun(raw);
    if (!run || seen.has(run.threadId)) continue;
    seen.add(run.threadId);
    out.push(run);
    if (out.length >= ORCHESTRATION_LIMIT) break;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// operations

/** "running" while anything is pending, else "failed" when a task failed, else "done". */
export function derivedStatus(run: Pick<OrchestrationRun, "queue" | "inFlight" | "failed">): OrchestrationStatus {
  if (run.queue.length || run.inFlight.length) return "running";
  return run.failed.length ? "failed" : "done";
}

export function startRun(goalId: string, taskIds: readonly string[], now: number): OrchestrationRun {
  return {
    threadId: goalId,
    goalId,
    status: "running",
    queue: unique(taskIds.filter((id) => id !== "")),
    inFlight: [],
    completed: [],
    failed: [],
    startedAt: now,
    updatedAt: now,
    attempt: 0,
  };
}

const without = (list: readonly string[], id: string) => list.filter((x) => x !== id);

export function dispatchTask(run: OrchestrationRun, taskId: string, now: number): OrchestrationRun {
  const inFlight = run.inFlight.includes(taskId) ? run.inFlight : [...run.inFlight, taskId];
  return { ...run, queue: without(run.queue, taskId), inFlight, status: "running", updatedAt: now };
}

export function completeTask(run: OrchestrationRun, taskId: string, now: number): OrchestrationRun {
  const next = {
    ...run,
    queue: without(run.queue, taskId),
    inFlight: without(run.inFlight, taskId),
    failed: without(run.failed, taskId),
    completed: run.completed.includes(taskId) ? run.completed : [...run.completed, taskId],
    attempt: 0,
    updatedAt: now,
  };
  return { ...next, status: derivedStatus(next) };
}

export function failTask(run: OrchestrationRun, taskId: string, now: number): OrchestrationRun {
  const next = {
    ...run,
    queue: without(run.queue, taskId),
    inFlight: without(run.inFlight, taskId),
    failed: run.failed.includes(taskId) ? run.failed : [...run.failed, taskId],
    updatedAt: now,
  };
  return { ...next, status: derivedStatus(next) };
}

export function setRunStatus(run: OrchestrationRun, status: OrchestrationStatus, now: number): OrchestrationRun {
  return { ...run, status, updatedAt: now };
}

export function finalizeRun(run: OrchestrationRun, now: number): OrchestrationRun {
  return { ...run, finalizedAt: now, updatedAt: now };
}

export function retryRun(run: OrchestrationRun, now: number): OrchestrationRun {
  return { ...run, attempt: run.attempt + 1, queue: unique([...run.inFlight, ...run.queue]), inFlight: [], status: "running", updatedAt: now };
}

// ---------------------------------------------------------------------------------------------
// predicates

export const pendingIds = (run: OrchestrationRun): string[] => unique([...run.inFlight, ...run.queue]);

export const isResumable = (run: OrchestrationRun | null | undefined): boolean =>
  run != null && run.status === "running" && pendingIds(run).length > 0;

export const isFinalizable = (run: OrchestrationRun | null | undefined): run is OrchestrationRun =>
  run != null && run.status !== "running" && run.finalizedAt == null && !isResumable(run);

// ---------------------------------------------------------------------------------------------
// the store

export function readOrchestrationRuns(root: string): OrchestrationRun[] {
  return root ? coerceOrchestrationRuns(jsonStorage.get(orchestrationKey(root))) : [];
}

function writeRuns(root: string, runs: readonly OrchestrationRun[]): boolean {
  if (!root || !writeTolerant(orchestrationKey(root), JSON.stringify(runs.slice(0, ORCHESTRATION_LIMIT)))) return false;
  dispatchStoreChange(ORCHESTRATION_CHANGED, root);
  return true;
}

/** The runs of a root: `runs`, `forGoal`, `upsert` (replaces the run of its thread, puts it first), `remove` (a goal's runs). */
export function orchestrationStore(root: string) {
  return {
    runs: () => readOrchestrationRuns(root),
    forGoal: (goalId: string) => readOrchestrationRuns(root).find((r) => r.goalId === goalId) ?? null,
    upsert(run: OrchestrationRun): boolean {
      return writeRuns(root, [run, ...readOrchestrationRuns(root).filter((r) => r.threadId !== run.threadId)]);
    },
    remove(goalId: string): boolean {
      const runs = readOrchestrationRuns(root);
      const kept = runs.filter((r) => r.goalId !== goalId);
      return kept.length === runs.length ? false : writeRuns(root, kept);
    },
  };
}

export type OrchestrationStore = ReturnType<typeof orchestrationStore>;
