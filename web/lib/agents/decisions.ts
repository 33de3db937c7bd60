// The questions the hub needs the user to answer: the payload of `.orvane/decisions.json` and of
// the local store "orvane:workspace-decisions:" + root.
import { newId } from "@/lib/workspace";

import { logActivity } from "./activity";
import { type Fields, defined, readList, text } from "./codec";
import { listStore } from "./store";
import { readTasks, taskStore } from "./tasks";

export const DECISION_STATUSES = ["pending", "answered", "dismissed"] as const;
export type DecisionStatus = (typeof DECISION_STATUSES)[number];

export interface Decision {
  id: string;
  question: string;
  detail: string;
  kind: "free" | "choice";
  choices: string[];
  answer: string;
  status: DecisionStatus;
  goalId?: string;
  taskId?: string;
  /** Informational: not pending, not among the questions to answer, blocks no goal. */
  report: boolean;
  createdAt: string;
  updatedAt: number;
  decidedAt?: number;
}

export const DECISIONS_CHANGED = "orvane:decisions-changed";
export const DECISIONS_APPLIED = "orvane:decisions-applied";
export const DECISION_LIMIT = 200;

/** Trimmed, blanks dropped, repeats dropped case-insensitively. */
function readChoices(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const v of value) {
    if (typeof v !== "string") continue;
    const c = v.trim();
    if (!c || seen.has(c.toLowerCase())) continue;
    seen.add(c.toLowerCase());
    out.push(c);
  }
  return out;
}

function readDecision(v: Fields): Decision | null {
  const id = text(v.id);
  const question = text(v.question);
  if (!id || !question) return null;
  const choices = v.kind === "choice" ? readChoices(v.choices) : [];
  const taskId = text(v.taskId);
  const finite = (x: unknown) => (typeof x === "number" && Number.isFinite(x) ? x : undefined);
  return defined<Decision>({
    id,
    question,
    detail: typeof v.detail === "string" ? v.detail : "",
    kind: choices.length > 0 ? "choice" : "free",
    choices,
    answer: typeof v.answer === "string" ? v.answer : "",
    status: DECISION_STATUSES.find((s) => s === v.status) ?? "pending",
    goalId: text(v.goalId),
    taskId,
    report: typeof v.report === "boolean" ? v.report : taskId !== undefined,
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: finite(v.updatedAt) ?? 0,
    decidedAt: finite(v.decidedAt),
  });
}

/** Reads any value as a decision list: invalid entries and later repeats of an id are dropped. */
export function coerceDecisions(value: unknown): Decision[] {
  return readList(value, readDecision);
}

export const decisionStore = listStore("orvane:workspace-decisions:", coerceDecisions, DECISIONS_CHANGED);
export const decisionsKey = decisionStore.key;
export const readDecisions = decisionStore.read;

export interface DecisionCandidate {
  question: string;
  detail?: string;
  kind?: string;
  choices?: readonly string[];
  goalId?: string;
  taskId?: string;
  report?: boolean;
}

/** The key that keeps a question from being asked twice: the goal id (or ""), "::", the question in lower case. */
export function decisionKey(goalId: string | undefined, question: string): string {
  return `${goalId ?? ""}::${question.trim().toLowerCase()}`;
}

/** The activity's lines (at most five) and the goal or task every new decision shares. */
function summary(made: readonly Decision[]): { lines: string[]; link: { goalId?: string; taskId?: string } } {
  const lines = made.slice(0, 5).map((d) => (d.choices.length > 0 ? `• ${d.question} (${d.choices.join(" / ")})` : `• ${d.question}`));
  const one = (key: "goalId" | "taskId") => (made.every((d) => d[key] !== undefined && d[key] === made[0][key]) ? made[0][key] : undefined);
  const goalId = one("goalId");
  const taskId = goalId ? undefined : one("taskId");
  return { lines, link: goalId ? { goalId } : taskId ? { taskId } : {} };
}

/**
 * Asks the questions whose key no pending or answered decision and no earlier candidate has; the
 * new ones go first (the list kept to 200) and one "확인 요청" activity names them. Answers them.
 */
export function addDecisions(root: string, candidates: readonly DecisionCandidate[], now: Date = new Date()): Decision[] {
  if (!root) return [];
  const stored = readDecisions(root);
  const seen = new Set(stored.filter((d) => d.status !== "dismissed").map((d) => decisionKey(d.goalId, d.question)));
  const made: Decision[] = [];
  for (const c of candidates) {
    const question = typeof c.question === "string" ? c.question.trim() : "";
    if (!question) continue;
    const key = decisionKey(c.goalId, question);
    if (seen.has(key)) continue;
    const taskId = text(c.taskId)?.trim();
    const d = readDecision({
      id: newId("decision-"),
      question,
      detail: typeof c.detail === "string" ? c.detail.trim() : "",
      kind: c.kind,
      choices: c.choices,
      answer: "",
      status: "pending",
      goalId: text(c.goalId)?.trim(),
      taskId,
      report: typeof c.report === "boolean" ? c.report : taskId !== undefined,
      createdAt: now.toISOString(),
      updatedAt: now.getTime(),
    });
    if (!d) continue;
    seen.add(key);
    made.push(d);
  }
  if (made.length === 0 || !decisionStore.write(root, [...made, ...stored].slice(0, DECISION_LIMIT))) return [];
  const { lines, link } = summary(made);
  logActivity(root, {
    agentId: "master",
    agentName: "마스터",
    kind: "decision",
    title: "확인 요청",
    detail: [`사용자 결정 ${made.length}건 대기`, ...lines].join("\n"),
    ...link,
  });
  return made;
}

const newestFirst = (a: Decision, b: Decision) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0);

/** Pending first, then newest `createdAt` first. */
export function sortDecisions(list: readonly Decision[]): Decision[] {
  return [...list].sort((a, b) => Number(b.status === "pending") - Number(a.status === "pending") || newestFirst(a, b));
}

/** The questions to answer: pending and not reports, newest first. */
export function pendingDecisions(list: readonly Decision[]): Decision[] {
  return list.filter((d) => d.status === "pending" && !d.report).sort(newestFirst);
}

export function pendingCount(list: readonly Decision[]): number {
  return pendingDecisions(list).length;
}

function changeDecision(root: string, id: string, change: (d: Decision) => Decision): Decision | null {
  const list = readDecisions(root);
  const i = list.findIndex((d) => d.id === id);
  if (i < 0) return null;
  list[i] = change(list[i]);
  return decisionStore.write(root, list) ? list[i] : null;
}

/**
 * Answers a decision. A task decision's answer goes into its task's detail as
 * "[사용자 결정] <question> → <answer>" and is logged as "결정 답변: <question>".
 */
export function answerDecision(root: string, id: string, answer: string, now: number = Date.now()): Decision | null {
  const done = changeDecision(root, id, (d) => ({ ...d, answer: answer.trim(), status: "answered", updatedAt: now, decidedAt: now }));
  if (done) applyTaskDecision(root, done, now);
  return done;
}

export function dismissDecision(root: string, id: string, now: number = Date.now()): Decision | null {
  return changeDecision(root, id, (d) => ({ ...d, status: "dismissed", updatedAt: now, decidedAt: now }));
}

export function removeDecision(root: string, id: string): boolean {
  const list = readDecisions(root);
  const kept = list.filter((d) => d.id !== id);
  return kept.length !== list.length && decisionStore.write(root, kept);
}

export function clearDecisions(root: string): boolean {
  return readDecisions(root).length > 0 && decisionStore.write(root, []);
}

/** The effect of an answered task decision (`taskId` set, not a report) on its task and the log. */
export function applyTaskDecision(root: string, d: Decision, now: number = Date.now()): boolean {
  if (!d.taskId || d.report || d.status !== "answered") return false;
  const tasks = readTasks(root);
  const i = tasks.findIndex((t) => t.id === d.taskId);
  if (i >= 0) {
    const line = `[사용자 결정] ${d.question} → ${d.answer}`;
    const detail = tasks[i].detail ? `${tasks[i].detail}\n\n${line}` : line;
    tasks[i] = { ...tasks[i], detail, updatedAt: now };
    taskStore.write(root, tasks);
  }
  logActivity(root, {
    agentId: "master",
    agentName: "마스터",
    kind: "decision",
    title: `결정 답변: ${Array.from(d.question).slice(0, 80).join("")}`,
    detail: Array.from(d.answer).slice(0, 200).join(""),
    taskId: d.taskId,
    ...(d.goalId ? { goalId: d.goalId } : {}),
  });
  return i >= 0;
}

/** The answered questions of a goal, for its planner. */
export function answeredForGoal(list: readonly Decision[], goalId: string): Array<{ question: string; answer: string }> {
  return list
    .filter((d) => d.goalId === goalId && d.status === "answered" && d.answer.trim() !== "")
    .map((d) => ({ question: d.question, answer: d.answer }));
}

/** Whether a goal has at least one decision to answer and none of them is pending. */
export function goalResolved(list: readonly Decision[], goalId: string): boolean {
  const asked = list.filter((d) => d.goalId === goalId && !d.report);
  return asked.length > 0 && asked.every((d) => d.status !== "pending");
}

/** The pending planning decisions (a goal, no task) of a goal. */
export function pendingPlanning(list: readonly Decision[], goalId: string): Decision[] {
  return list.filter((d) => d.goalId === goalId && !d.taskId && d.status === "pending");
}
