// The focus agenda's records and its pure rules: the items of reminders, events and recent notes,
// their scores at a moment (with the bonus of the sticky note's focus lines), the ranking of a
// group, the suggested action read from a note's text, and the agenda built from candidates.
import { priorityName } from "@/lib/reminders";

import type { StickyFocusItem } from "../master";

export const FOCUS_SOURCES = ["reminder", "event", "note"] as const;
export type FocusSource = (typeof FOCUS_SOURCES)[number];
export const FOCUS_REASONS = [
  "overdue",
  "due-today",
  "due-soon",
  "due-later",
  "high-priority",
  "event-now",
  "event-today",
  "event-soon",
  "recent-note",
] as const;
export type FocusReason = (typeof FOCUS_REASONS)[number];

export interface FocusItem {
  id: string;
  title: string;
  source: FocusSource;
  reasonKind: FocusReason;
  workspaceRoot: string;
  workspaceName: string;
  score: number;
  action?: string;
  detail?: string;
  relPath?: string;
  /** The reminder's id. */
  sourceId?: string;
  dueIso?: string;
  startIso?: string;
  overdue?: boolean;
}

export interface FocusWorkspace {
  root: string;
  name: string;
  items: FocusItem[];
  totalCandidates: number;
}

export interface FocusAgenda {
  byWorkspace: FocusWorkspace[];
  /** The calendar's items. */
  global: FocusItem[];
  globalTotalCandidates: number;
  generatedAt: string;
  workspaceCount: number;
  totalCandidates: number;
}

/** The dictionary key of a reason's text. */
export const REASON_KEYS: Record<FocusReason, string> = {
  overdue: "focus.why.overdue",
  "due-today": "focus.why.dueToday",
  "due-soon": "focus.why.dueSoon",
  "due-later": "focus.why.dueLater",
  "high-priority": "focus.why.highPriority",
  "event-now": "focus.why.eventNow",
  "event-today": "focus.why.eventToday",
  "event-soon": "focus.why.eventSoon",
  "recent-note": "focus.why.recentNote",
};

/** NFC, trimmed, lower case, white space collapsed. */
export const normTitle = (s: string) => s.normalize("NFC").trim().toLowerCase().replace(/\s+/g, " ");

const HOUR = 3_600_000;
const DAY = 86_400_000;
export const PRIORITY_WEIGHT = { high: 12, medium: 5, low: 1 } as const;

const weightOf = (priority: number | undefined) => {
  const name = priorityName(priority);
  return name ? PRIORITY_WEIGHT[name] : 0;
};

export interface FocusReminder {
  id: string;
  title: string;
  dueIso?: string;
  priority?: number;
  notes?: string;
  workspaceRoot: string;
  workspaceName: string;
}

export interface FocusEvent {
  title: string;
  startIso: string;
  endIso?: string;
  allDay?: boolean;
  calendarName?: string;
}

export interface FocusNote {
  relPath: string;
  name: string;
  modifiedMs: number;
}

/** A reminder's item at `now`, or null when it is no candidate. */
export function scoreReminder(r: FocusReminder, now: number): FocusItem | null {
  const title = r.title.trim();
  if (!title) return null;
  const weight = weightOf(r.priority);
  let score: number;
  let reasonKind: FocusReason;
  let overdue = false;
  if (r.dueIso) {
    const due = Date.parse(r.dueIso);
    if (!Number.isFinite(due)) return null;
    const ahead = due - now;
    if (ahead < 0) [score, reasonKind, overdue] = [100 + weight, "overdue", true];
    else if (ahead <= DAY) [score, reasonKind] = [82 + weight, "due-today"];
    else if (ahead <= 3 * DAY) [score, reasonKind] = [62 + weight, "due-soon"];
    else [score, reasonKind] = [42 + weight, "due-later"];
  } else {
    const name = priorityName(r.priority);
    if (name !== "high" && name !== "medium") return null;
    [score, reasonKind] = [45 + weight, "high-priority"];
  }
  return {
    id: `reminder:${normTitle(title)}`,
    title,
    source: "reminder",
    reasonKind,
    workspaceRoot: r.workspaceRoot,
    workspaceName: r.workspaceName,
    score,
    sourceId: r.id,
    ...(r.dueIso ? { dueIso: r.dueIso } : {}),
    ...(r.notes?.trim() ? { detail: r.notes.trim() } : {}),
    ...(overdue ? { overdue } : {}),
  };
}

const sameLocalDay = (a: number, b: number) => {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
};

/** An event's item at `now`, or null when it is no candidate. */
export function scoreEvent(e: FocusEvent, now: number): FocusItem | null {
  const title = e.title.trim();
  const start = Date.parse(e.startIso);
  if (!title || !Number.isFinite(start)) return null;
  const ahead = start - now;
  let score: number;
  let reasonKind: FocusReason;
  if (ahead >= -HOUR / 2 && ahead <= HOUR) [score, reasonKind] = [88, "event-now"];
  else if (ahead < 0) return null;
  else if (sameLocalDay(start, now)) [score, reasonKind] = [66, "event-today"];
  else if (ahead <= 2 * DAY) [score, reasonKind] = [50, "event-soon"];
  else return null;
  return {
    id: `event:${normTitle(title)}:${e.startIso.slice(0, 16)}`,
    title,
    source: "event",
    reasonKind,
    workspaceRoot: "",
    workspaceName: "",
    score,
    startIso: e.startIso,
    ...(e.calendarName ? { detail: e.calendarName } : {}),
  };
}

/** A workspace's recent-note item: the first of its six newest notes with a name and a path. */
export function recentNoteItem(root: string, name: string, notes: readonly FocusNote[]): FocusItem | null {
  const note = [...notes]
    .sort((a, b) => b.modifiedMs - a.modifiedMs)
    .slice(0, 6)
    .find((n) => n.name.trim() && n.relPath.trim());
  if (!note) return null;
  return {
    id: `note:${root}:${note.relPath}`,
    title: note.name.trim(),
    source: "note",
    reasonKind: "recent-note",
    workspaceRoot: root,
    workspaceName: name,
    score: 24,
    relPath: note.relPath,
  };
}

const words = (s: string) =>
  new Set(
    normTitle(s)
      .split(/[^\p{L}\p{N}]+/u)
      .filter((w) => [...w].length >= 2),
  );

/** The sticky-focus bonus of a title: 20, 10 more for a high-priority line, and 4 less the first line's position. */
export function stickyBonus(title: string, focus: readonly StickyFocusItem[]): number {
  const t = normTitle(title);
  const tw = words(title);
  let first = -1;
  let high = false;
  focus.forEach((line, i) => {
    const l = normTitle(line.text);
    if (!l) return;
    const hit = t.includes(l) || l.includes(t) || [...words(line.text)].some((w) => tw.has(w));
    if (!hit) return;
    if (first < 0) first = i;
    if (line.priority === "high") high = true;
  });
  if (first < 0) return 0;
  return 20 + (high ? 10 : 0) + Math.max(0, 4 - first);
}

const timeOf = (i: FocusItem) => {
  const t = Date.parse(i.dueIso ?? i.startIso ?? "");
  return Number.isFinite(t) ? t : null;
};

/** One item per normalised title (the higher score), by score, then due or start time, then title; `limit` cuts after counting. */
export function rankItems(items: readonly FocusItem[], limit: number): { items: FocusItem[]; total: number } {
  const best = new Map<string, FocusItem>();
  for (const item of items) {
    const key = normTitle(item.title);
    const had = best.get(key);
    if (!had || item.score > had.score) best.set(key, item);
  }
  const sorted = [...best.values()].sort((a, b) => {
    if (b.score !== a.score) return b.score - a.score;
    const ta = timeOf(a);
    const tb = timeOf(b);
    if (ta !== null && tb !== null && ta !== tb) return ta - tb;
    return a.title.localeCompare(b.title);
  });
  return { items: sorted.slice(0, limit), total: sorted.length };
}

// ---------------------------------------------------------------------------------------------
// the action a note suggests

/** Markdown emphasis, code, links and wiki links reduced to their text. */
export function plainMarkdown(s: string): string {
  return s
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[\[([^\]|]+)\|([^\]]+)\]\]/g, "$2")
    .replace(/\[\[([^\]]+)\]\]/g, "$1")
    .replace(/`([^`]*)`/g, "$1")
    .replace(/(\*\*|__)(.+?)\1/g, "$2")
    .replace(/(\*|_)(.+?)\1/g, "$2")
    .replace(/~~(.+?)~~/g, "$1")
    .replace(/\s+/g, " ")
    .trim();
}

const CHECKBOX = /^\s*(?:[-*+]|\d+[.)])\s+\[ \]\s+(.+)$/;
const TODO_LINE = /^\s*(?:[-*+]\s+)?(?:TODO|FIXME|할 일|다음(?: 단계)?|next(?: step)?)\s*[:：]\s*(.+)$/i;

/** The first unchecked checkbox line's text, else the first TODO-style line's; undefined when none. */
export function snippetAction(text: string): string | undefined {
  const lines = text.split(/\r?\n/);
  for (const line of lines) {
    const m = CHECKBOX.exec(line);
    if (m) {
      const v = plainMarkdown(m[1]);
      if (v) return v;
    }
  }
  for (const line of lines) {
    const m = TODO_LINE.exec(line);
    if (m) {
      const v = plainMarkdown(m[1]);
      if (v) return v;
    }
  }
  return undefined;
}

// ---------------------------------------------------------------------------------------------
// the agenda

export const PER_WORKSPACE_LIMIT = 3;
export const GLOBAL_LIMIT = 2;
export const CANDIDATE_LIMIT = 50;
export const DISMISS_MS = 43_200_000;

export interface AgendaCandidates {
  workspaces: ReadonlyArray<{ root: string; name: string }>;
  reminders: readonly FocusReminder[];
  events: readonly FocusEvent[];
  /** Each workspace's recent notes. */
  notes: ReadonlyMap<string, readonly FocusNote[]>;
  focus?: readonly StickyFocusItem[];
  dismissed?: ReadonlyMap<string, number>;
  perWorkspaceLimit?: number;
  globalLimit?: number;
}

/** The agenda at `now` from its candidates (no snippets, no model). */
export function buildAgenda(input: AgendaCandidates, now: number): FocusAgenda {
  const focus = input.focus ?? [];
  const dismissed = input.dismissed ?? new Map<string, number>();
  const withBonus = (i: FocusItem): FocusItem => {
    const bonus = stickyBonus(i.title, focus);
    return bonus ? { ...i, score: i.score + bonus } : i;
  };
  const visible = (i: FocusItem) => !dismissed.has(i.id);
  const byWorkspace: FocusWorkspace[] = [];
  let total = 0;
  for (const ws of input.workspaces) {
    const raw: FocusItem[] = [];
    for (const r of input.reminders) {
      if (r.workspaceRoot !== ws.root) continue;
      const item = scoreReminder(r, now);
      if (item) raw.push(withBonus(item));
    }
    const note = recentNoteItem(ws.root, ws.name, input.notes.get(ws.root) ?? []);
    if (note) raw.push(withBonus(note));
    const ranked = rankItems(raw, CANDIDATE_LIMIT).items.filter(visible);
    total += ranked.length;
    const items = ranked.slice(0, input.perWorkspaceLimit ?? PER_WORKSPACE_LIMIT);
    if (items.length) byWorkspace.push({ root: ws.root, name: ws.name, items, totalCandidates: ranked.length });
  }
  const events = input.events
    .map((e) => scoreEvent(e, now))
    .filter((i): i is FocusItem => i !== null)
    .map(withBonus);
  const rankedEvents = rankItems(events, CANDIDATE_LIMIT).items.filter(visible);
  total += rankedEvents.length;
  return {
    byWorkspace,
    global: rankedEvents.slice(0, input.globalLimit ?? GLOBAL_LIMIT),
    globalTotalCandidates: rankedEvents.length,
    generatedAt: new Date(now).toISOString(),
    workspaceCount: input.workspaces.length,
    totalCandidates: total,
  };
}

/** The agenda's items in showing order: the workspaces' groups, then the calendar. */
export const agendaItems = (a: FocusAgenda | null): FocusItem[] => (a ? [...a.byWorkspace.flatMap((w) => w.items), ...a.global] : []);

/** The dismissals younger than 12 hours. */
export function freshDismissals(dismissed: ReadonlyMap<string, number>, now: number): Map<string, number> {
  return new Map([...dismissed].filter(([, at]) => now - at < DISMISS_MS));
}

/** The item's basis line for a task: the note, reminder or event it stands on, with its workspace. */
export function basisLine(item: FocusItem): string {
  const where = item.workspaceName ? ` · ${item.workspaceName}` : "";
  if (item.source === "note") return `근거 노트: ${item.title}${item.relPath ? ` (${item.relPath})` : ""}${where}`;
  if (item.source === "reminder") return `미리알림: ${item.title}${where}`;
  return `일정: ${item.title}${where}`;
}
