// The AI review's records: the subject, its kind labels, the configuration, the normalised result
// (limits, repeats dropped before them, unusable entries dropped), the review plans kept for a
// closed dialog and the periodic review's log.
import { jsonStorage } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";

import { isObject } from "../codec";
import { readAction, readPreview, type InboxAction, type InboxPreview } from "../inbox/model";

export type ReviewKind = "note" | "reminder" | "task" | "mindmap" | "mindmapNode";

export const KIND_LABELS: Record<ReviewKind, string> = {
  note: "노트",
  reminder: "미리알림",
  task: "태스크",
  mindmap: "마인드맵",
  mindmapNode: "마인드맵 노드",
};

export interface ReviewSubject {
  kind: ReviewKind;
  root: string;
  title: string;
  relPath?: string;
  id?: string;
  sheetId?: string;
  sheetTitle?: string;
  parentTitle?: string;
  siblingTitles?: string[];
  childTitles?: string[];
  text?: string;
  refs?: string[];
}

export interface ReviewConfig {
  periodic: boolean;
  mindmapOnChange: boolean;
  webSearch: boolean;
  autoInstances: boolean;
}

export const reviewConfigOf = (s: { reviewPeriodic: boolean; reviewMindmapOnChange: boolean; reviewWebSearch: boolean; reviewAutoInstances: boolean }): ReviewConfig => ({
  periodic: s.reviewPeriodic,
  mindmapOnChange: s.reviewMindmapOnChange,
  webSearch: s.reviewWebSearch,
  autoInstances: s.reviewAutoInstances,
});

export interface ReviewInsight {
  title: string;
  body: string;
  relatedRelPaths: string[];
  sourceRelPath?: string;
}

export type ReviewInstance =
  | { mode: "entity"; entityKind: "object" | "activity"; name: string; type: string; summary: string; auto: true }
  | { mode: "relation"; source: string; target: string; predicate: string; auto: true }
  | { mode: "object"; objectType: string; primaryKey: string; title: string; summary: string; props: Record<string, unknown>; auto: false };

export interface ReviewAction {
  title: string;
  detail: string;
  priority?: "high" | "medium" | "low";
}

export interface ReviewConnection {
  kind: string;
  title: string;
  detail: string;
  priority: string;
  action: InboxAction;
  preview?: InboxPreview;
}

export interface ReviewQuestion {
  question: string;
  kind: "choice" | "free";
  choices: string[];
}

export interface ReviewResult {
  assessment: string;
  insights: ReviewInsight[];
  instances: ReviewInstance[];
  nextActions: ReviewAction[];
  connections: ReviewConnection[];
  questions: ReviewQuestion[];
}

export const emptyResult = (): ReviewResult => ({ assessment: "", insights: [], instances: [], nextActions: [], connections: [], questions: [] });

export const isEmptyResult = (r: ReviewResult) =>
  !r.assessment && r.insights.length + r.instances.length + r.nextActions.length + r.connections.length + r.questions.length === 0;

export const LIMITS = { assessment: 600, insights: 8, instances: 12, nextActions: 6, actionTitle: 200, connections: 6, questions: 3, choices: 5 } as const;

const str = (v: unknown): string => (typeof v === "string" ? v.trim() : typeof v === "number" ? String(v) : "");
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const cutChars = (s: string, n: number) => ([...s].length > n ? [...s].slice(0, n).join("") : s);

/** The first `max` entries whose key was not seen, unusable ones (null) skipped. */
function distinct<T>(items: readonly unknown[], read: (v: unknown) => T | null, key: (t: T) => string, max: number): T[] {
  const out: T[] = [];
  const seen = new Set<string>();
  for (const raw of items) {
    if (out.length >= max) break;
    const t = read(raw);
    if (!t) continue;
    const k = key(t);
    if (seen.has(k)) continue;
    seen.add(k);
    out.push(t);
  }
  return out;
}

function readInsight(v: unknown): ReviewInsight | null {
  if (!isObject(v)) return null;
  const title = str(v.title);
  const body = typeof v.body === "string" ? v.body.trim() : "";
  if (!title && !body) return null;
  const related = [...new Set(list(v.relatedRelPaths).map(str).filter(Boolean))];
  const source = str(v.sourceRelPath);
  return { title, body, relatedRelPaths: related, ...(source ? { sourceRelPath: source } : {}) };
}

function readInstance(v: unknown): ReviewInstance | null {
  if (!isObject(v)) return null;
  const mode = str(v.mode) || (v.objectType ? "object" : v.predicate ? "relation" : "entity");
  if (mode === "relation") {
    const source = str(v.source);
    const target = str(v.target);
    const predicate = str(v.predicate);
    return source && target && predicate ? { mode, source, target, predicate, auto: true } : null;
  }
  if (mode === "object") {
    const objectType = str(v.objectType);
    const title = str(v.title);
    if (!objectType || !title) return null;
    return { mode, objectType, title, primaryKey: str(v.primaryKey) || title, summary: str(v.summary), props: isObject(v.props) ? (v.props as Record<string, unknown>) : {}, auto: false };
  }
  const name = str(v.name);
  if (!name) return null;
  const entityKind = str(v.entityKind) === "activity" ? "activity" : "object";
  return { mode: "entity", entityKind, name, type: str(v.type) || (entityKind === "activity" ? "Activity" : "Thing"), summary: str(v.summary), auto: true };
}

const instanceKey = (i: ReviewInstance) =>
  i.mode === "relation" ? `rel:${i.source}|${i.predicate}|${i.target}` : i.mode === "object" ? `obj:${i.objectType}:${i.primaryKey}` : `ent:${i.entityKind}:${i.name}`;

function readNextAction(v: unknown): ReviewAction | null {
  const raw = typeof v === "string" ? { title: v } : v;
  if (!isObject(raw)) return null;
  const title = cutChars(str(raw.title), LIMITS.actionTitle);
  if (!title) return null;
  const p = str(raw.priority);
  return { title, detail: str(raw.detail), ...(p === "high" || p === "medium" || p === "low" ? { priority: p } : {}) };
}

function readConnection(v: unknown): ReviewConnection | null {
  if (!isObject(v)) return null;
  const title = str(v.title);
  if (!title) return null;
  const action = readAction(v.action);
  const preview = readPreview(v.preview);
  return { kind: str(v.kind) || "connection", title, detail: str(v.detail), priority: str(v.priority) || "medium", action, ...(preview ? { preview } : {}) };
}

function readQuestion(v: unknown): ReviewQuestion | null {
  const raw = typeof v === "string" ? { question: v } : v;
  if (!isObject(raw)) return null;
  const question = str(raw.question);
  if (!question) return null;
  const choices = [...new Set(list(raw.choices).map(str).filter(Boolean))].slice(0, LIMITS.choices);
  return { question, kind: str(raw.kind) === "choice" && choices.length > 0 ? "choice" : "free", choices };
}

/** A model's answer object as a review result within its limits. */
export function normalizeResult(value: unknown): ReviewResult {
  if (!isObject(value)) return emptyResult();
  return {
    assessment: cutChars(str(value.assessment), LIMITS.assessment),
    insights: distinct(list(value.insights), readInsight, (i) => `${i.title}\u0000${i.body}`, LIMITS.insights),
    instances: distinct(list(value.instances), readInstance, instanceKey, LIMITS.instances),
    nextActions: distinct(list(value.nextActions), readNextAction, (a) => a.title.toLowerCase(), LIMITS.nextActions),
    connections: distinct(list(value.connections), readConnection, (c) => `${c.action.type}\u0000${c.title.toLowerCase()}`, LIMITS.connections),
    questions: distinct(list(value.questions), readQuestion, (q) => q.question.toLowerCase(), LIMITS.questions),
  };
}

// ---------------------------------------------------------------------------------------------
// slugs and ids

/** Lower case, runs other than a–z, 0–9 and Hangul syllables as "-", no outer "-", 40 characters, "x" for nothing. */
export function reviewSlug(text: string): string {
  const s = text
    .toLowerCase()
    .replace(/[^a-z0-9\uac00-\ud7a3]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return [...s].slice(0, 40).join("") || "x";
}

export function localDay(at: number | Date = Date.now()): string {
  const d = typeof at === "number" ? new Date(at) : at;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

// ---------------------------------------------------------------------------------------------
// review plans

export interface ReviewPlan {
  subject: ReviewSubject;
  nextActions: ReviewAction[];
  questions: ReviewQuestion[];
  summary: string;
  createdAt: number;
}

export const PLANS_MAX = 40;
export const reviewPlansKey = (root: string) => `orvane:review-plans:${root}`;

export function readReviewPlans(root: string): Record<string, ReviewPlan> {
  const raw = jsonStorage.get<unknown>(reviewPlansKey(root));
  if (!isObject(raw)) return {};
  const out: Record<string, ReviewPlan> = {};
  for (const [id, v] of Object.entries(raw)) {
    if (!isObject(v) || !isObject(v.subject) || typeof v.subject.title !== "string") continue;
    out[id] = {
      subject: v.subject as unknown as ReviewSubject,
      nextActions: distinct(list(v.nextActions), readNextAction, (a) => a.title.toLowerCase(), LIMITS.nextActions),
      questions: distinct(list(v.questions), readQuestion, (q) => q.question.toLowerCase(), LIMITS.questions),
      summary: typeof v.summary === "string" ? v.summary : "",
      createdAt: typeof v.createdAt === "number" ? v.createdAt : 0,
    };
  }
  return out;
}

/** Stores a plan; beyond 40, only the 40 newest by `createdAt` stay. */
export function storeReviewPlan(root: string, id: string, plan: ReviewPlan): void {
  const all = { ...readReviewPlans(root), [id]: plan };
  const kept = Object.entries(all)
    .sort((a, b) => b[1].createdAt - a[1].createdAt)
    .slice(0, PLANS_MAX);
  jsonStorage.set(reviewPlansKey(root), Object.fromEntries(kept));
}

export const reviewPlan = (root: string, id: string): ReviewPlan | null => readReviewPlans(root)[id] ?? null;

// ---------------------------------------------------------------------------------------------
// the periodic review's log

export const reviewLogKey = (root: string) => `orvane:review-log:${normalizeRoot(root)}`;

export function readReviewLog(root: string): Record<string, number> {
  const raw = jsonStorage.get<unknown>(reviewLogKey(root));
  if (!isObject(raw)) return {};
  const out: Record<string, number> = {};
  for (const [k, v] of Object.entries(raw)) if (typeof v === "number" && Number.isFinite(v)) out[k] = v;
  return out;
}

export function recordReviewLog(root: string, relPath: string, at: number): void {
  jsonStorage.set(reviewLogKey(root), { ...readReviewLog(root), [relPath]: at });
}
