// The work-trend briefing's records and pure rules: the `Briefing` codec, the device's store per
// workspace ("orvane:work-trend:v2:<root>"), whether today's briefing is due, the relative commit
// dates of git's history, the briefing read from a model's answer, its history (one entry per
// day, 14), the inbox cards of its next steps and the master's memory items of its themes.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";

import { isObject } from "../codec";
import { localDate } from "../inbox/model";
import type { InboxSuggestion } from "../inbox/model";
import type { MemoryDraft } from "../master";

export const TREND_CHANGED = "orvane:work-trend-changed";
export const trendKey = (root: string) => `orvane:work-trend:v2:${root}`;
export const PERIOD_DAYS = 14;
export const HISTORY_LIMIT = 14;

export const MOMENTA = ["rising", "steady", "cooling", "stalled"] as const;
export type Momentum = (typeof MOMENTA)[number];
export const EVIDENCE_KINDS = ["doc", "commit", "pr", "reminder", "event"] as const;
export type EvidenceKind = (typeof EVIDENCE_KINDS)[number];
export const HORIZONS = ["today", "week", "later"] as const;
export type Horizon = (typeof HORIZONS)[number];

export interface Evidence {
  kind: EvidenceKind;
  label: string;
  relPath?: string;
}

export interface Theme {
  title: string;
  momentum: Momentum;
  summary: string;
  evidence: Evidence[];
}

export interface NextStep {
  title: string;
  why: string;
  horizon: Horizon;
}

export interface SignalCounts {
  docs: number;
  commits: number;
  prs: number;
  reminders: number;
  events: number;
}

export interface Briefing {
  day: string;
  generatedAt: string;
  periodDays: number;
  headline: string;
  themes: Theme[];
  stalled: string[];
  nextSteps: NextStep[];
  memoryNotes: string[];
  signalCounts: SignalCounts;
}

export interface HistoryEntry {
  day: string;
  headline: string;
  themes: Array<{ title: string; momentum: Momentum }>;
}

export interface TrendStore {
  briefing: Briefing | null;
  history: HistoryEntry[];
  lastRunAt: string | null;
  lastRunDay: string | null;
  seenDay: string | null;
}

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");
const pick = <T extends string>(list: readonly T[], v: unknown, fallback: T): T => list.find((x) => x === v) ?? fallback;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0);
const texts = (v: unknown, limit: number) => (Array.isArray(v) ? v : []).map(str).filter(Boolean).slice(0, limit);

function readEvidence(v: unknown): Evidence | null {
  if (!isObject(v)) return null;
  const label = str(v.label);
  if (!label) return null;
  const relPath = str(v.relPath);
  return { kind: pick(EVIDENCE_KINDS, v.kind, "doc"), label, ...(relPath ? { relPath } : {}) };
}

function readTheme(v: unknown): Theme | null {
  if (!isObject(v)) return null;
  const title = str(v.title);
  if (!title) return null;
  return {
    title,
    momentum: pick(MOMENTA, v.momentum, "steady"),
    summary: str(v.summary),
    evidence: (Array.isArray(v.evidence) ? v.evidence : [])
      .map(readEvidence)
      .filter((e): e is Evidence => e !== null)
      .slice(0, 6),
  };
}

function readStep(v: unknown): NextStep | null {
  if (!isObject(v)) return null;
  const title = str(v.title);
  if (!title) return null;
  return { title, why: str(v.why), horizon: pick(HORIZONS, v.horizon, "week") };
}

/** The parts a model or a stored copy gives, within their limits. */
export function briefingParts(v: Record<string, unknown>): Pick<Briefing, "headline" | "themes" | "stalled" | "nextSteps" | "memoryNotes"> {
  return {
    headline: str(v.headline),
    themes: (Array.isArray(v.themes) ? v.themes : [])
      .map(readTheme)
      .filter((t): t is Theme => t !== null)
      .slice(0, 5),
    stalled: texts(v.stalled, 4),
    nextSteps: (Array.isArray(v.nextSteps) ? v.nextSteps : [])
      .map(readStep)
      .filter((s): s is NextStep => s !== null)
      .slice(0, 5),
    memoryNotes: texts(v.memoryNotes, 6),
  };
}

export function readBriefing(v: unknown): Briefing | null {
  if (!isObject(v)) return null;
  const day = str(v.day);
  if (!day) return null;
  const counts = isObject(v.signalCounts) ? v.signalCounts : {};
  return {
    day,
    generatedAt: str(v.generatedAt),
    periodDays: num(v.periodDays) || PERIOD_DAYS,
    ...briefingParts(v),
    signalCounts: {
      docs: num(counts.docs),
      commits: num(counts.commits),
      prs: num(counts.prs),
      reminders: num(counts.reminders),
      events: num(counts.events),
    },
  };
}

export const isEmptyBriefing = (b: Pick<Briefing, "headline" | "themes" | "stalled" | "nextSteps" | "memoryNotes">) =>
  !b.headline && !b.themes.length && !b.stalled.length && !b.nextSteps.length && !b.memoryNotes.length;

const historyEntry = (b: Briefing): HistoryEntry => ({
  day: b.day,
  headline: b.headline,
  themes: b.themes.map((t) => ({ title: t.title, momentum: t.momentum })),
});

function readHistory(v: unknown): HistoryEntry[] {
  const out: HistoryEntry[] = [];
  for (const raw of Array.isArray(v) ? v : []) {
    if (!isObject(raw)) continue;
    const day = str(raw.day);
    if (!day || out.some((h) => h.day === day)) continue;
    const themes = (Array.isArray(raw.themes) ? raw.themes : [])
      .filter(isObject)
      .map((t) => ({ title: str(t.title), momentum: pick(MOMENTA, t.momentum, "steady") }));
    out.push({ day, headline: str(raw.headline), themes: themes.filter((t) => t.title) });
    if (out.length >= HISTORY_LIMIT) break;
  }
  return out;
}

export const EMPTY_TREND: TrendStore = { briefing: null, history: [], lastRunAt: null, lastRunDay: null, seenDay: null };

export function coerceTrend(v: unknown): TrendStore {
  if (!isObject(v)) return EMPTY_TREND;
  const day = (x: unknown) => (str(x) ? str(x) : null);
  return {
    briefing: readBriefing(v.briefing),
    history: readHistory(v.history),
    lastRunAt: day(v.lastRunAt),
    lastRunDay: day(v.lastRunDay),
    seenDay: day(v.seenDay),
  };
}

export const readTrend = (root: string): TrendStore => (root ? coerceTrend(jsonStorage.get(trendKey(root))) : EMPTY_TREND);

export function writeTrend(root: string, store: TrendStore): boolean {
  if (!root || !writeTolerant(trendKey(root), JSON.stringify(store))) return false;
  dispatchStoreChange(TREND_CHANGED, root);
  return true;
}

/** Whether the briefing is unseen: one exists whose day is not the seen day. */
export const isUnread = (s: TrendStore) => s.briefing !== null && s.briefing.day !== s.seenDay;

export function markTrendSeen(root: string): void {
  const s = readTrend(root);
  if (s.briefing && s.seenDay !== s.briefing.day) writeTrend(root, { ...s, seenDay: s.briefing.day });
}

export type DueState = "done-today" | "too-early" | "due";

/** "done-today" when today's run happened, "too-early" before the hour, else "due" (local time). */
export function dueState(store: Pick<TrendStore, "lastRunDay">, hour: number, now: Date = new Date()): DueState {
  if (store.lastRunDay === localDate(now)) return "done-today";
  return now.getHours() < hour ? "too-early" : "due";
}

/** The stored hour: an integer 0–23, clamped; 9 for anything else. */
export function trendHour(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? Math.min(23, Math.max(0, Math.trunc(v))) : 9;
}

const UNIT_DAYS: Record<string, number> = { second: 0, minute: 0, hour: 0, day: 1, week: 7, month: 30.44, year: 365.25 };

/** The age in days of git's relative date ("3 weeks ago", "just now"); null when it cannot be read. */
export function relativeAgeDays(text: string): number | null {
  const t = text.trim().toLowerCase();
  if (t === "just now") return 0;
  const m = /^(\d+)\s+(second|minute|hour|day|week|month|year)s?\b/.exec(t);
  if (!m) return null;
  return Number(m[1]) * UNIT_DAYS[m[2]];
}

/** The briefing stored: the previous one joins the history (entries of today left out, one per day, 14). */
export function storeBriefing(prev: TrendStore, briefing: Briefing, today: string): TrendStore {
  const older = prev.briefing ? [historyEntry(prev.briefing), ...prev.history] : prev.history;
  const history: HistoryEntry[] = [];
  for (const h of older) {
    if (h.day === today || history.some((x) => x.day === h.day)) continue;
    history.push(h);
    if (history.length >= HISTORY_LIMIT) break;
  }
  return { ...prev, briefing, history, lastRunAt: briefing.generatedAt, lastRunDay: today };
}

// ---------------------------------------------------------------------------------------------
// the inbox and the memory

const slug = (s: string) =>
  s
    .normalize("NFKC")
    .toLowerCase()
    .replace(/[^a-z0-9\uac00-\ud7a3]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 80) || "x";

const PRIORITY: Record<Horizon, number> = { today: 6, week: 4, later: 2 };
const SOURCE_KIND: Record<EvidenceKind, "note" | "file" | "reminder" | "calendar"> = {
  doc: "note",
  commit: "file",
  pr: "file",
  reminder: "reminder",
  event: "calendar",
};

/** The next steps as inbox cards "trend-v2:<slug>:<day>". */
export function trendCards(b: Briefing, nowIso: string): InboxSuggestion[] {
  const sources = b.themes
    .flatMap((t) =>
      t.evidence.map((e) => ({ kind: SOURCE_KIND[e.kind], label: e.label, detail: t.title, ...(e.relPath ? { relPath: e.relPath } : {}) })),
    )
    .slice(0, 6);
  return b.nextSteps.map((s) => ({
    id: `trend-v2:${slug(s.title)}:${b.day}`,
    kind: "general",
    title: s.title,
    detail: s.why || b.headline,
    priority: PRIORITY[s.horizon],
    status: "new",
    action: { type: "run-task", title: s.title, ...(s.why ? { detail: s.why } : {}) },
    ...(sources.length ? { sources } : {}),
    createdAt: nowIso,
  })) as InboxSuggestion[];
}

/** The inbox with the briefing's cards: old "trend:" cards gone, the new ids first, others kept, 100 at most. */
export function mergeTrendCards(existing: readonly InboxSuggestion[], cards: readonly InboxSuggestion[]): { list: InboxSuggestion[]; added: number } {
  const kept = existing.filter((s) => !s.id.startsWith("trend:"));
  const known = new Set(kept.map((s) => s.id));
  const fresh = cards.filter((c) => !known.has(c.id));
  return { list: [...fresh, ...kept].slice(0, 100), added: fresh.length };
}

/** The memory items of a briefing: themes as insights, notes as facts, today's steps as commitments. */
export function trendMemory(b: Briefing): MemoryDraft[] {
  const source = { sourceKind: "agent" as const, sourceRef: `work-trend:v2:${b.day}` };
  return [
    ...b.themes.map(
      (t): MemoryDraft => ({
        kind: "insight",
        scope: "long",
        text: `${t.title} — ${t.summary || t.momentum}`,
        tags: ["작업추세", t.title],
        ...source,
      }),
    ),
    ...b.memoryNotes.map((n): MemoryDraft => ({ kind: "fact", scope: "long", text: n, tags: ["작업추세"], ...source })),
    ...b.nextSteps
      .filter((s) => s.horizon === "today")
      .map((s): MemoryDraft => ({ kind: "commitment", text: s.why ? `${s.title} (${s.why})` : s.title, tags: ["작업추세"], ...source })),
  ];
}
