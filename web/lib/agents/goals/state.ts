// The state of an active goal, computed from its tasks, decisions and run, and the graph of the
// moves between states. The graph is checked when it is defined and routes the orchestrator; the
// moves themselves are not enforced while goals run.
import type { Decision } from "../decisions";
import type { Goal } from "../goals";
import type { AgentTask } from "../tasks";
import { isResumable, type OrchestrationRun } from "../tasks/orchestration";

export const GOAL_STATES = ["needs-plan", "awaiting-decisions", "ready-to-replan", "resume-run", "idle"] as const;
export type GoalState = (typeof GOAL_STATES)[number];
export const END = "end";

export interface StateGraph<S extends string> {
  nodes: readonly S[];
  next(from: S): readonly (S | typeof END)[];
  allows(from: S, to: S | typeof END): boolean;
}

/** A graph over `nodes`; an edge from or to a node it does not have is a programming error. */
export function defineStateGraph<S extends string>(nodes: readonly S[], edges: Readonly<Record<string, readonly string[]>>): StateGraph<S> {
  const known = new Set<string>(nodes);
  const out = new Map<S, (S | typeof END)[]>();
  for (const [from, targets] of Object.entries(edges)) {
    for (const to of targets) {
      if (!known.has(from) || (to !== END && !known.has(to))) throw new Error(`state-graph: edge ${from} → ${to} names an unknown state`);
    }
    out.set(from as S, [...targets] as (S | typeof END)[]);
  }
  return {
    nodes,
    next: (from) => out.get(from) ?? [],
    allows: (from, to) => (out.get(from) ?? []).includes(to),
  };
}

export const GOAL_GRAPH = defineStateGraph<GoalState>(GOAL_STATES, {
  "needs-plan": ["awaiting-decisions", "resume-run", "idle"],
  "awaiting-decisions": ["awaiting-decisions", "ready-to-replan"],
  "ready-to-replan": ["awaiting-decisions", "resume-run", "idle"],
  "resume-run": ["resume-run", "awaiting-decisions", "idle"],
  idle: [END],
});

export interface GoalCounts {
  pendingPlanning: number;
  pendingTask: number;
  resolved: number;
  hasTasks: boolean;
  resumable: boolean;
}

export function goalCounts(goal: Pick<Goal, "id">, tasks: readonly AgentTask[], decisions: readonly Decision[], run: OrchestrationRun | null | undefined): GoalCounts {
  const own = decisions.filter((d) => d.goalId === goal.id);
  return {
    pendingPlanning: own.filter((d) => d.status === "pending" && !d.taskId).length,
    pendingTask: own.filter((d) => d.status === "pending" && d.taskId).length,
    resolved: own.filter((d) => d.status !== "pending").length,
    hasTasks: tasks.some((t) => t.goalId === goal.id),
    resumable: isResumable(run),
  };
}

/** Where a goal stands: only an active goal is anything but "idle". */
export function goalState(goal: Pick<Goal, "id" | "status">, tasks: readonly AgentTask[], decisions: readonly Decision[], run: OrchestrationRun | null | undefined): GoalState {
  if (goal.status !== "active") return "idle";
  const c = goalCounts(goal, tasks, decisions, run);
  if (c.pendingPlanning > 0) return "awaiting-decisions";
  if (c.resumable) return "resume-run";
  if (c.hasTasks) return "idle";
  if (c.resolved > 0) return "ready-to-replan";
  return "needs-plan";
}

export const wantsPlanning = (s: GoalState) => s === "needs-plan" || s === "ready-to-replan";
export const wantsResume = (s: GoalState) => s === "resume-run";
