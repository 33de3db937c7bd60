// Inbox cards and focus items as agent tasks: a proposal is adopted once (its key remembered per
// workspace), under the goal of a same-titled task or of its goal title (found, woken from
// "proposed", or made), and the one proposed task with an origin that may start next is chosen.
import { jsonStorage, writeTolerant } from "@/lib/client";
import { newId } from "@/lib/workspace";

import { type Goal, readGoals, writeGoals } from "../goals";
import { type AgentTask, type TaskOrigin, addProposedTasks, readTasks, removeTask, updateTask } from "../tasks";

export interface TaskProposal {
  sourceKey?: string;
  title: string;
  detail?: string;
  tags?: readonly string[];
  origin?: TaskOrigin;
  goal: { title: string; detail?: string };
  agentName?: string;
  root?: string;
}

export const SEEN_LIMIT = 800;
export const seenKey = (root: string) => `orvane:agent-task-seen:${root}`;

export function readSeen(root: string): string[] {
  const v = jsonStorage.get(seenKey(root));
  return Array.isArray(v) ? v.filter((k): k is string => typeof k === "string" && k !== "") : [];
}

function remember(root: string, keys: readonly string[]): void {
  if (keys.length === 0) return;
  const next = [...readSeen(root).filter((k) => !keys.includes(k)), ...keys].slice(-SEEN_LIMIT);
  writeTolerant(seenKey(root), JSON.stringify(next));
}

const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** The goal of that title that is still open; a "proposed" one is made "active". A new active goal otherwise. */
function goalFor(root: string, goals: Goal[], title: string, detail: string, now: number): string {
  const open = goals.find((g) => same(g.title, title) && (g.status === "active" || g.status === "proposed"));
  if (open) {
    if (open.status === "proposed") {
      open.status = "active";
      open.updatedAt = now;
    }
    return open.id;
  }
  const goal: Goal = {
    id: newId("goal-"),
    title: title.trim(),
    detail: detail.trim(),
    status: "active",
    proposedByAgent: true,
    createdAt: new Date(now).toISOString(),
    updatedAt: now,
  };
  goals.unshift(goal);
  return goal.id;
}

export interface AdoptOptions {
  /** `agentTaskPipelineEnabled`; false adopts nothing unless forced. */
  enabled?: boolean;
  /** A user's own action adopts even with the pipeline switched off. */
  force?: boolean;
  now?: number;
}

/** Adopts the proposals of this workspace; answers the tasks added. */
export function adoptProposals(root: string, proposals: readonly TaskProposal[], options: AdoptOptions = {}): AgentTask[] {
  if (!root || (options.enabled === false && !options.force)) return [];
  const now = options.now ?? Date.now();
  const seen = new Set(readSeen(root));
  const tasks = readTasks(root);
  const goals = readGoals(root);
  const goalsBefore = JSON.stringify(goals);
  const fresh: Parameters<typeof addProposedTasks>[1][number][] = [];
  const keys: string[] = [];
  for (const p of proposals) {
    const key = p.sourceKey?.trim();
    if (!key || seen.has(key) || (p.root && p.root !== root) || !p.title?.trim()) continue;
    seen.add(key);
    keys.push(key);
    const existing = tasks.find((t) => same(t.title, p.title));
    if (existing) {
      if (!existing.goalId) updateTask(root, existing.id, { goalId: goalFor(root, goals, p.goal.title, p.goal.detail ?? "", now) }, now);
      continue;
    }
    const goalId = p.goal?.title?.trim() ? goalFor(root, goals, p.goal.title, p.goal.detail ?? "", now) : undefined;
    fresh.push({
      title: p.title,
      detail: p.detail ?? "",
      tags: p.tags ?? [],
      status: "todo",
      ...(p.origin ? { origin: p.origin } : {}),
      ...(p.agentName ? { agentName: p.agentName } : {}),
      ...(goalId ? { goalId } : {}),
      sourceKey: key,
    });
  }
  if (JSON.stringify(goals) !== goalsBefore) writeGoals(root, goals);
  const made = fresh.length ? addProposedTasks(root, fresh, new Date(now)) : [];
  remember(root, keys);
  return made;
}

/**
 * A user's own run of a proposal (a confirmed plan, a review's candidate): an earlier proposed task
 * of the same source and title that is still to do and not running is replaced, the source key is
 * adopted again, and the task is answered (the existing one of that title when one stands).
 */
export function adoptAgain(root: string, proposal: TaskProposal, running: ReadonlySet<string>, now: number = Date.now()): AgentTask | null {
  const key = proposal.sourceKey?.trim();
  if (!key) return null;
  const title = proposal.title.trim().toLowerCase();
  for (const t of readTasks(root))
    if (t.sourceKey === key && t.title.trim().toLowerCase() === title && t.proposedByAgent && !running.has(t.id) && t.status === "todo")
      removeTask(root, t.id);
  const seen = readSeen(root);
  if (seen.includes(key)) writeTolerant(seenKey(root), JSON.stringify(seen.filter((k) => k !== key)));
  const made = adoptProposals(root, [proposal], { force: true, now })[0];
  return made ?? readTasks(root).find((t) => t.status === "todo" && t.title.trim().toLowerCase() === title) ?? null;
}

export interface StartCandidate {
  task: AgentTask;
  queued: boolean;
}

/**
 * The proposed task with an origin to start now, or null: none while one such task runs; a
 * candidate is "todo", not running, runnable here, and auto-run is on or the user queued it.
 */
export function nextAutoStart(
  tasks: readonly AgentTask[],
  running: ReadonlySet<string>,
  options: { autoRun: boolean; queued: ReadonlySet<string>; canRun: (task: AgentTask) => boolean },
): AgentTask | null {
  const withOrigin = (t: AgentTask) => t.proposedByAgent === true && t.origin != null;
  if (tasks.some((t) => withOrigin(t) && running.has(t.id))) return null;
  return (
    tasks.find(
      (t) => withOrigin(t) && t.status === "todo" && !running.has(t.id) && (options.autoRun || options.queued.has(t.id)) && options.canRun(t),
    ) ?? null
  );
}
