// The documents the hub's agents produced, one entry per document: the most recent mention among
// the activity log, the AI runs and the tasks' result documents.
import type { ActivityEntry } from "./activity";
import type { Goal } from "./goals";
import { isWebAddress, normalizeDocPath } from "./paths";
import type { AiRun } from "./runLog";
import type { AgentTask } from "./tasks";

export interface ResultDocEntry {
  path: string;
  label: string;
  /** Milliseconds since the epoch of the mention. */
  at: number;
  source: "activity" | "run" | "task";
  /** The title of the activity, run or task that mentions it. */
  context: string;
  goalId?: string;
  goalTitle?: string;
  taskId?: string;
}

const lastComponent = (p: string) => p.replace(/\/+$/, "").split("/").pop() || p;

/** The index, newest first; entries of equal paths (as normalised) keep the most recent mention. */
export function resultDocumentIndex(input: {
  activities: readonly ActivityEntry[];
  runs: readonly AiRun[];
  tasks: readonly AgentTask[];
  goals: readonly Goal[];
}): ResultDocEntry[] {
  const goalTitles = new Map(input.goals.map((g) => [g.id, g.title]));
  const byPath = new Map<string, ResultDocEntry>();
  const mention = (
    path: string,
    label: string | undefined,
    at: number,
    source: ResultDocEntry["source"],
    context: string,
    goalId?: string,
    taskId?: string,
  ) => {
    if (!path.trim() || isWebAddress(path)) return;
    const key = normalizeDocPath(path);
    const seen = byPath.get(key);
    if (seen && seen.at >= at) return;
    const goalTitle = goalId ? goalTitles.get(goalId) : undefined;
    byPath.set(key, {
      path,
      label: label || lastComponent(path),
      at,
      source,
      context,
      ...(goalId ? { goalId } : {}),
      ...(goalTitle ? { goalTitle } : {}),
      ...(taskId ? { taskId } : {}),
    });
  };
  const time = (iso: string) => {
    const t = Date.parse(iso);
    return Number.isFinite(t) ? t : 0;
  };
  for (const a of input.activities) {
    const at = time(a.at);
    if (a.href) mention(a.href, a.hrefLabel, at, "activity", a.title, a.goalId, a.taskId);
    for (const d of a.resultDocs ?? []) mention(d, undefined, at, "activity", a.title, a.goalId, a.taskId);
  }
  for (const r of input.runs) if (r.href) mention(r.href, r.hrefLabel, time(r.at), "run", r.title, r.goalId, r.taskId);
  for (const t of input.tasks) for (const d of t.resultDocs ?? []) mention(d, undefined, t.updatedAt, "task", t.title, t.goalId, t.id);
  return [...byPath.values()].sort((a, b) => b.at - a.at);
}
