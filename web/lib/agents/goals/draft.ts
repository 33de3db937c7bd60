// The plan draft of a goal, kept in memory for the user's review before any task is made: one
// draft per workspace, with whether a planning request for it is under way.
import { useSyncExternalStore } from "react";

import { newId } from "@/lib/workspace";

import type { Plan } from "./prompts";

export interface DraftTask {
  id: string;
  title: string;
  detail: string;
  agentName: string;
  aiProfileId: string;
  tags: string[];
  order: number;
  workflowName: string;
  workflowDiagram: string;
}

export interface DraftQuestion {
  id: string;
  question: string;
  kind: "free" | "choice";
  choices: string[];
  answer: string;
}

export interface PlanDraft {
  goalId: string;
  goalTitle: string;
  goalDetail: string;
  tasks: DraftTask[];
  questions: DraftQuestion[];
}

export interface DraftState {
  draft: PlanDraft | null;
  /** A title or plan request for this workspace is under way. */
  busy: boolean;
}

const IDLE: DraftState = { draft: null, busy: false };
const states = new Map<string, DraftState>();
const watchers = new Set<() => void>();
const notify = () => [...watchers].forEach((w) => w());

export function draftState(root: string): DraftState {
  return states.get(root) ?? IDLE;
}

function set(root: string, next: Partial<DraftState>): void {
  states.set(root, { ...draftState(root), ...next });
  notify();
}

export const readDraft = (root: string): PlanDraft | null => draftState(root).draft;
export const setDraft = (root: string, draft: PlanDraft | null) => set(root, { draft });
export const setDraftBusy = (root: string, busy: boolean) => set(root, { busy });

/** Forgets every workspace's draft (another workspace opened). */
export function clearDrafts(): void {
  states.clear();
  notify();
}

/** A draft of a plan: new ids for its tasks and questions, no answers yet. */
export function draftOf(goal: { id: string; title: string; detail: string }, plan: Plan): PlanDraft {
  return {
    goalId: goal.id,
    goalTitle: goal.title,
    goalDetail: goal.detail,
    tasks: plan.tasks.map((t) => ({ id: newId("draft-"), ...t, tags: [...t.tags] })),
    questions: plan.questions.map((q) => ({ id: newId("q-"), question: q.question, kind: q.kind, choices: [...q.choices], answer: "" })),
  };
}

/** Whether the draft can be applied: some task has a non-blank title. */
export const canApply = (draft: PlanDraft | null) => draft != null && draft.tasks.some((t) => t.title.trim() !== "");

/** The draft with task `id` swapped with its neighbour and every task numbered `order` 1..n. */
export function moveDraftTask(draft: PlanDraft, id: string, direction: "up" | "down"): PlanDraft {
  const i = draft.tasks.findIndex((t) => t.id === id);
  const j = direction === "up" ? i - 1 : i + 1;
  if (i < 0 || j < 0 || j >= draft.tasks.length) return draft;
  const tasks = [...draft.tasks];
  [tasks[i], tasks[j]] = [tasks[j], tasks[i]];
  return { ...draft, tasks: tasks.map((t, k) => ({ ...t, order: k + 1 })) };
}

/** A blank task at the end, after every other task's order. */
export function addDraftTask(draft: PlanDraft): PlanDraft {
  const order = draft.tasks.reduce((m, t) => Math.max(m, t.order), 0) + 1;
  const task: DraftTask = { id: newId("draft-"), title: "", detail: "", agentName: "", aiProfileId: "", tags: [], order, workflowName: "", workflowDiagram: "" };
  return { ...draft, tasks: [...draft.tasks, task] };
}

function subscribe(listener: () => void): () => void {
  watchers.add(listener);
  return () => watchers.delete(listener);
}

/** The draft state of a workspace, following every change. */
export function useGoalDraft(root: string): DraftState {
  return useSyncExternalStore(subscribe, () => draftState(root), () => IDLE);
}
