// The goals of a workspace: the payload of `.orvane/goals.json` and of the local store
// "orvane:workspace-goals:" + root, kept newest first.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";
import { newId } from "@/lib/workspace";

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

function writeGoals(root: string, goals: readonly Goal[]): boolean {
  if (!writeTolerant(goalsKey(root), JSON.stringify(sortGoals(goals)))) return false;
  dispatchStoreChange(GOALS_CHANGED, root);
  return true;
}

/**
 * Adds an active goal before the others; answers its id, or null for no root, a blank title or
 * a write that local storage refused (the stored list then stays as it was).
 */
export function addGoal(root: string, title: string, detail = "", now: Date = new Date()): string | null {
  const t = title.trim();
  if (!root || !t) return null;
  const goal: Goal = {
    id: newId("goal-"),
    title: t,
    detail: detail.trim(),
    status: "active",
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
  };
  return writeGoals(root, [goal, ...readGoals(root)]) ? goal.id : null;
}
