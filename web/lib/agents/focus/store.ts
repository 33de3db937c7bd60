// The focus agenda's device-wide store: the last agenda with its time, and the dismissed items
// (forgotten after 12 hours). Views follow it through `useFocusAgenda`.
import { useSyncExternalStore } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";

import { isObject } from "../codec";
import { DISMISS_MS, FOCUS_REASONS, FOCUS_SOURCES, type FocusAgenda, type FocusItem, type FocusWorkspace } from "./model";

export const FOCUS_AGENDA_KEY = "orvane:focus-agenda";
export const FOCUS_DISMISSED_KEY = "orvane:focus-dismissed";

export interface FocusState {
  agenda: FocusAgenda | null;
  lastRunAt: number | null;
}

const str = (v: unknown) => (typeof v === "string" ? v : undefined);

function readItem(v: unknown): FocusItem | null {
  if (!isObject(v)) return null;
  const id = str(v.id);
  const title = str(v.title);
  const source = FOCUS_SOURCES.find((s) => s === v.source);
  const reasonKind = FOCUS_REASONS.find((r) => r === v.reasonKind);
  if (!id || !title || !source || !reasonKind) return null;
  const item: FocusItem = {
    id,
    title,
    source,
    reasonKind,
    workspaceRoot: str(v.workspaceRoot) ?? "",
    workspaceName: str(v.workspaceName) ?? "",
    score: typeof v.score === "number" && Number.isFinite(v.score) ? v.score : 0,
  };
  for (const key of ["action", "detail", "relPath", "sourceId", "dueIso", "startIso"] as const) {
    const value = str(v[key]);
    if (value) item[key] = value;
  }
  if (v.overdue === true) item.overdue = true;
  return item;
}

const readItems = (v: unknown): FocusItem[] => {
  const seen = new Set<string>();
  return (Array.isArray(v) ? v : []).map(readItem).filter((i): i is FocusItem => {
    if (!i || seen.has(i.id)) return false;
    seen.add(i.id);
    return true;
  });
};
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** An agenda as stored; null when it is unreadable. */
export function readAgendaValue(v: unknown): FocusAgenda | null {
  if (!isObject(v)) return null;
  const byWorkspace: FocusWorkspace[] = (Array.isArray(v.byWorkspace) ? v.byWorkspace : [])
    .filter(isObject)
    .map((w) => ({ root: str(w.root) ?? "", name: str(w.name) ?? "", items: readItems(w.items), totalCandidates: num(w.totalCandidates) }))
    .filter((w) => w.root);
  return {
    byWorkspace,
    global: readItems(v.global),
    globalTotalCandidates: num(v.globalTotalCandidates),
    generatedAt: str(v.generatedAt) ?? "",
    workspaceCount: num(v.workspaceCount),
    totalCandidates: num(v.totalCandidates),
  };
}

const watchers = new Set<() => void>();
let cached: { text: string | null; state: FocusState } | null = null;
let running = false;

function notify(): void {
  cached = null;
  [...watchers].forEach((w) => w());
}

// another window's agenda: one listener for every view of this one
const onStorage = (e: StorageEvent) => {
  if (e.key === FOCUS_AGENDA_KEY || e.key === null) notify();
};

export function subscribeFocus(listener: () => void): () => void {
  if (watchers.size === 0 && typeof window !== "undefined") window.addEventListener("storage", onStorage);
  watchers.add(listener);
  return () => {
    watchers.delete(listener);
    if (watchers.size === 0 && typeof window !== "undefined") window.removeEventListener("storage", onStorage);
  };
}

const EMPTY: FocusState = { agenda: null, lastRunAt: null };

export function readFocusState(): FocusState {
  let text: string | null = null;
  try {
    text = localStorage.getItem(FOCUS_AGENDA_KEY);
  } catch {
    return EMPTY;
  }
  if (cached && cached.text === text) return cached.state;
  const v = jsonStorage.get(FOCUS_AGENDA_KEY);
  const state: FocusState = isObject(v)
    ? { agenda: readAgendaValue(v.agenda), lastRunAt: typeof v.lastRunAt === "number" ? v.lastRunAt : null }
    : EMPTY;
  cached = { text, state };
  return state;
}

export function writeFocusState(state: FocusState): void {
  writeTolerant(FOCUS_AGENDA_KEY, JSON.stringify(state));
  notify();
}

export function readDismissed(): Map<string, number> {
  const v = jsonStorage.get(FOCUS_DISMISSED_KEY);
  if (!isObject(v)) return new Map();
  return new Map(Object.entries(v).filter((e): e is [string, number] => typeof e[1] === "number" && Number.isFinite(e[1])));
}

export function writeDismissed(map: ReadonlyMap<string, number>): void {
  writeTolerant(FOCUS_DISMISSED_KEY, JSON.stringify(Object.fromEntries(map)));
}

/** The dismissals younger than 12 hours, stored back. */
export function pruneDismissed(now: number): Map<string, number> {
  const fresh = new Map([...readDismissed()].filter(([, at]) => now - at < DISMISS_MS));
  writeDismissed(fresh);
  return fresh;
}

const withoutItem = (agenda: FocusAgenda, keep: (i: FocusItem) => boolean): FocusAgenda => ({
  ...agenda,
  byWorkspace: agenda.byWorkspace.map((w) => ({ ...w, items: w.items.filter(keep) })).filter((w) => w.items.length > 0),
  global: agenda.global.filter(keep),
});

/** Hides an item for 12 hours. */
export function dismissFocusItem(id: string, now: number = Date.now()): void {
  const map = readDismissed();
  map.set(id, now);
  writeDismissed(map);
  const s = readFocusState();
  if (s.agenda) writeFocusState({ ...s, agenda: withoutItem(s.agenda, (i) => i.id !== id) });
}

/** Changes an item's title, detail or due time in the stored agenda (an empty due time removes it). */
export function patchFocusItem(id: string, patch: { title?: string; detail?: string; dueIso?: string }): void {
  const s = readFocusState();
  if (!s.agenda) return;
  const change = (i: FocusItem): FocusItem => {
    if (i.id !== id) return i;
    const next: FocusItem = { ...i };
    if (patch.title !== undefined && patch.title.trim()) next.title = patch.title.trim();
    if (patch.detail !== undefined) next.detail = patch.detail;
    if (patch.dueIso !== undefined) {
      if (patch.dueIso) next.dueIso = patch.dueIso;
      else delete next.dueIso;
    }
    return next;
  };
  const a = s.agenda;
  writeFocusState({
    ...s,
    agenda: { ...a, byWorkspace: a.byWorkspace.map((w) => ({ ...w, items: w.items.map(change) })), global: a.global.map(change) },
  });
}

/** Forgets the agenda and the dismissals. */
export function resetFocus(): void {
  try {
    localStorage.removeItem(FOCUS_AGENDA_KEY);
    localStorage.removeItem(FOCUS_DISMISSED_KEY);
  } catch {
    /* storage unavailable */
  }
  notify();
}

/** Empties one workspace's items and forgets the dismissals of its current candidates (`candidateIds`). */
export function resetFocusWorkspace(root: string, candidateIds: readonly string[]): void {
  const map = readDismissed();
  for (const id of candidateIds) map.delete(id);
  for (const id of [...map.keys()]) if (id.startsWith(`note:${root}:`)) map.delete(id);
  writeDismissed(map);
  const s = readFocusState();
  if (s.agenda) writeFocusState({ ...s, agenda: { ...s.agenda, byWorkspace: s.agenda.byWorkspace.filter((w) => w.root !== root) } });
}

export const isFocusRunning = () => running;
export function setFocusRunning(value: boolean): void {
  if (running === value) return;
  running = value;
  notify();
}

/** The agenda and whether a run goes on, for the views. */
export function useFocusState(): FocusState & { running: boolean } {
  const state = useSyncExternalStore(subscribeFocus, readFocusState, () => EMPTY);
  const busy = useSyncExternalStore(subscribeFocus, isFocusRunning, () => false);
  return { ...state, running: busy };
}
