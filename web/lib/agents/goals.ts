// The goals of a workspace: the payload of `.orvane/goals.json` and of the local store
// "orvane:workspace-goals:" + root, kept newest first.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";
import { newId } from "@/lib/workspace";

import { logActivity } from "./activity";
import { type Fields, defined, readList, text } from "./codec";

export const GOAL_STATUSES = ["proposed", "active", "done", "archived"] as const;
export type GoalStatus = (typeof GOAL_STATUSES)[number];

export interface Goal {
  id: string;
  title: string;
  detail: string;
  status: GoalStatus;
  proposedByAgent?: true;
  createdAt: string;
  updatedAt: number;
}

export const GOALS_CHANGED = "orvane:goals-changed";
export const GOALS_APPLIED = "orvane:goals-applied";

export function goalsKey(root: string): string {
  return `orvane:workspace-goals:${root}`;
}

function readGoal(v: Fields): Goal | null {
  const id = text(v.id);
  const title = text(v.title);
  if (!id || !title) return null;
  return defined<Goal>({
    id,
    title,
    detail: typeof v.detail === "string" ? v.detail : "",
    status: GOAL_STATUSES.find((s) => s === v.status) ?? "active",
    proposedByAgent: v.proposedByAgent === true ? true : undefined,
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: typeof v.updatedAt === "number" && Number.isFinite(v.updatedAt) ? v.updatedAt : 0,
  });
}

/** Newest first by `createdAt` (text comparison); equal stamps keep their order. */
export function sortGoals(goals: readonly Goal[]): Goal[] {
  return [...goals].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

/** Reads any value as a goal list, newest first: invalid entries and later repeats of an id are dropped. */
export function coerceGoals(value: unknown): Goal[] {
  return sortGoals(readList(value, readGoal));
}

/** The goals of a root (empty for no root or an unreadable copy). */
export function readGoals(root: string): Goal[] {
  if (!root) return [];
  return coerceGoals(jsonStorage.get(goalsKey(root)));
}

export function writeGoals(root: string, goals: readonly Goal[]): boolean {
  if (!root || !writeTolerant(goalsKey(root), JSON.stringify(sortGoals(goals)))) return false;
  dispatchStoreChange(GOALS_CHANGED, root);
  return true;
}

/**
 * Adds a goal (active unless `options` give another status) before the others; answers its id,
 * or null for no root, a blank title or a write that local storage refused (the stored list then
 * stays as it was).
 */
export function addGoal(
  root: string,
  title: string,
  detail = "",
  now: Date = new Date(),
  options: { status?: GoalStatus; proposedByAgent?: boolean } = {},
): string | null {
  const t = title.trim();
  if (!root || !t) return null;
  const goal: Goal = defined<Goal>({
    id: newId("goal-"),
    title: t,
    detail: detail.trim(),
    status: GOAL_STATUSES.find((s) => s === options.status) ?? "active",
    proposedByAgent: options.proposedByAgent ? true : undefined,
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
  });
  return writeGoals(root, [goal, ...readGoals(root)]) ? goal.id : null;
}

function changeGoal(root: string, id: string, change: (g: Goal) => Goal): boolean {
  const goals = readGoals(root);
  const i = goals.findIndex((g) => g.id === id);
  if (i < 0) return false;
  goals[i] = change(goals[i]);
  return writeGoals(root, goals);
}

/** Changes a goal's title (a blank one is kept as it was) and detail; bumps `updatedAt`. */
export function updateGoal(root: string, id: string, changes: { title?: string; detail?: string }, now: number = Date.now()): boolean {
  return changeGoal(root, id, (g) => ({
    ...g,
    title: changes.title?.trim() || g.title,
    detail: changes.detail !== undefined ? changes.detail.trim() : g.detail,
    updatedAt: now,
  }));
}

export function setGoalStatus(root: string, id: string, status: GoalStatus, now: number = Date.now()): boolean {
  if (!GOAL_STATUSES.includes(status)) return false;
  return changeGoal(root, id, (g) => ({ ...g, status, updatedAt: now }));
}

export function removeGoal(root: string, id: string): boolean {
  const goals = readGoals(root);
  const kept = goals.filter((g) => g.id !== id);
  return kept.length !== goals.length && writeGoals(root, kept);
}

/** Removes every goal; writes only when there were some. */
export function clearGoals(root: string): boolean {
  return readGoals(root).length > 0 && writeGoals(root, []);
}

/**
 * Adds the master's suggested goals whose titles (trimmed, any case) no goal of any status and
 * no earlier candidate has, as "proposed"; logs "목표 추천". Answers how many were added.
 */
export function addProposedGoals(root: string, candidates: ReadonlyArray<{ title: string; detail?: string }>, now: Date = new Date()): number {
  if (!root) return 0;
  const goals = readGoals(root);
  const seen = new Set(goals.map((g) => g.title.trim().toLowerCase()));
  const made: Goal[] = [];
  for (const c of candidates) {
    const title = typeof c?.title === "string" ? c.title.trim() : "";
    if (!title || seen.has(title.toLowerCase())) continue;
    seen.add(title.toLowerCase());
    made.push({
      id: newId("goal-"),
      title,
      detail: typeof c.detail === "string" ? c.detail.trim() : "",
      status: "proposed",
      proposedByAgent: true,
      createdAt: now.toISOString(),
      updatedAt: now.getTime(),
    });
  }
  if (made.length === 0 || !writeGoals(root, [...made, ...goals])) return 0;
  logActivity(root, { agentId: "master", agentName: "마스터", kind: "master-run", title: "목표 추천", detail: `새 목표 ${made.length}` });
  return made.length;
}
