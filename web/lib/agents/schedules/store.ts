// The schedules of a workspace: the payload of `.orvane/schedules.json` and of the local store
// "orvane:workspace-schedules:" + root; their operations and the recording of a run's result.
import { newId, type PathChange } from "@/lib/workspace";

import { type Fields, defined, readList, text } from "../codec";
import { followHref } from "../paths";
import { listStore } from "../store";
import { type Cadence, coerceCadence, nextRunAfter } from "./cadence";

export const SCHEDULE_STATUSES = ["running", "ok", "error", "skip"] as const;
export type ScheduleStatus = (typeof SCHEDULE_STATUSES)[number];

export interface Schedule {
  id: string;
  name: string;
  prompt: string;
  workflowId?: string;
  aiProfileId?: string;
  cadence: Cadence;
  enabled: boolean;
  autoApprove?: true;
  createdAt: string;
  updatedAt: number;
  nextRunAt?: number;
  lastRunAt?: number;
  lastStatus?: ScheduleStatus;
  lastError?: string;
  lastHref?: string;
}

export const SCHEDULES_CHANGED = "orvane:schedules-changed";
export const SCHEDULES_APPLIED = "orvane:schedules-applied";

const finite = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

function readSchedule(v: Fields): Schedule | null {
  const id = text(v.id);
  const name = text(v.name);
  const cadence = coerceCadence(v.cadence);
  if (!id || !name || !cadence) return null;
  return defined<Schedule>({
    id,
    name,
    prompt: typeof v.prompt === "string" ? v.prompt : "",
    workflowId: text(v.workflowId),
    aiProfileId: text(v.aiProfileId),
    cadence,
    enabled: v.enabled !== false,
    autoApprove: v.autoApprove === true ? true : undefined,
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: finite(v.updatedAt) ?? 0,
    nextRunAt: finite(v.nextRunAt),
    lastRunAt: finite(v.lastRunAt),
    lastStatus: SCHEDULE_STATUSES.find((s) => s === v.lastStatus),
    lastError: text(v.lastError),
    lastHref: text(v.lastHref),
  });
}

/** Enabled first; then the next run, soonest first, none last; then the newest. */
export function sortSchedules(list: readonly Schedule[]): Schedule[] {
  return [...list].sort((a, b) => {
    if (a.enabled !== b.enabled) return a.enabled ? -1 : 1;
    const an = a.nextRunAt ?? Infinity;
    const bn = b.nextRunAt ?? Infinity;
    if (an !== bn) return an < bn ? -1 : 1;
    return a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0;
  });
}

/** Reads any value as a schedule list: entries without id, name or a valid cadence are dropped. */
export function coerceSchedules(value: unknown): Schedule[] {
  return readList(value, readSchedule);
}

export const scheduleStore = listStore("orvane:workspace-schedules:", coerceSchedules, SCHEDULES_CHANGED);
export const schedulesKey = scheduleStore.key;

/** The schedules of a root, sorted for showing. */
export function readSchedules(root: string): Schedule[] {
  return sortSchedules(scheduleStore.read(root));
}

export interface NewSchedule {
  name: string;
  prompt: string;
  workflowId?: string;
  aiProfileId?: string;
  cadence: Cadence;
  enabled?: boolean;
  autoApprove?: boolean;
}

const nextOf = (cadence: Cadence, enabled: boolean, now: number): number | undefined => (enabled ? (nextRunAfter(cadence, now) ?? undefined) : undefined);

/** Adds a schedule; answers its id, or null for a blank name, an invalid cadence or a refused write. */
export function addSchedule(root: string, input: NewSchedule, now: Date = new Date()): string | null {
  const name = input.name?.trim() ?? "";
  const cadence = coerceCadence(input.cadence);
  if (!root || !name || !cadence) return null;
  const enabled = input.enabled !== false;
  const schedule = defined<Schedule>({
    id: newId("schedule-"),
    name,
    prompt: (input.prompt ?? "").trim(),
    workflowId: text(input.workflowId)?.trim(),
    aiProfileId: text(input.aiProfileId)?.trim(),
    cadence,
    enabled,
    autoApprove: input.autoApprove === true ? true : undefined,
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
    nextRunAt: nextOf(cadence, enabled, now.getTime()),
  });
  return scheduleStore.write(root, [schedule, ...scheduleStore.read(root)]) ? schedule.id : null;
}

function change(root: string, id: string, edit: (s: Schedule) => Schedule | null): boolean {
  const list = scheduleStore.read(root);
  const i = list.findIndex((s) => s.id === id);
  if (i < 0) return false;
  const next = edit(list[i]);
  if (!next) return false;
  list[i] = next;
  return scheduleStore.write(root, list);
}

export type ScheduleChanges = Partial<Omit<NewSchedule, "cadence">> & { cadence?: Cadence };

/**
 * Changes a schedule. The next run is worked out again from now when the cadence is given or the
 * schedule is switched on, and removed when the result is disabled. An empty `workflowId` or
 * `aiProfileId` removes it; an invalid cadence or blank name refuses the change.
 */
export function updateSchedule(root: string, id: string, changes: ScheduleChanges, now: number = Date.now()): boolean {
  return change(root, id, (s) => {
    const cadence = changes.cadence !== undefined ? coerceCadence(changes.cadence) : s.cadence;
    if (!cadence) return null;
    const name = changes.name !== undefined ? changes.name.trim() : s.name;
    if (!name) return null;
    const enabled = changes.enabled ?? s.enabled;
    const recompute = changes.cadence !== undefined || changes.enabled === true;
    const next: Schedule = {
      ...s,
      name,
      prompt: changes.prompt !== undefined ? changes.prompt.trim() : s.prompt,
      cadence,
      enabled,
      updatedAt: now,
    };
    if (changes.workflowId !== undefined) next.workflowId = changes.workflowId.trim() || undefined;
    if (changes.aiProfileId !== undefined) next.aiProfileId = changes.aiProfileId.trim() || undefined;
    if (changes.autoApprove !== undefined) next.autoApprove = changes.autoApprove === true ? true : undefined;
    if (!enabled) next.nextRunAt = undefined;
    else if (recompute) next.nextRunAt = nextOf(cadence, true, now);
    return defined(next);
  });
}

export function toggleSchedule(root: string, id: string, now: number = Date.now()): boolean {
  const s = scheduleStore.read(root).find((x) => x.id === id);
  return !!s && updateSchedule(root, id, { enabled: !s.enabled }, now);
}

export function removeSchedule(root: string, id: string): boolean {
  const list = scheduleStore.read(root);
  const kept = list.filter((s) => s.id !== id);
  return kept.length !== list.length && scheduleStore.write(root, kept);
}

export function clearSchedules(root: string): boolean {
  return scheduleStore.read(root).length > 0 && scheduleStore.write(root, []);
}

/** Marks a schedule running from now (its next run stays until the result is recorded). */
export function markScheduleRunning(root: string, id: string, now: number = Date.now()): boolean {
  return change(root, id, (s) => ({ ...s, lastStatus: "running", lastRunAt: now, updatedAt: now }));
}

export interface ScheduleResult {
  status: ScheduleStatus;
  error?: string;
  href?: string;
}

/**
 * Records a run's result: its status, time, error and document, and the next run after now (a
 * "once" schedule left without one is switched off).
 */
export function recordScheduleResult(root: string, id: string, result: ScheduleResult, now: number = Date.now()): boolean {
  return change(root, id, (s) => {
    const next = s.enabled ? (nextRunAfter(s.cadence, now) ?? undefined) : undefined;
    return defined<Schedule>({
      ...s,
      lastStatus: result.status,
      lastRunAt: now,
      lastError: result.error || undefined,
      lastHref: result.href || s.lastHref,
      nextRunAt: next,
      enabled: s.cadence.kind === "once" && next === undefined ? false : s.enabled,
      updatedAt: now,
    });
  });
}

/** The schedules due at `now`: enabled, with a next run not after it. */
export function dueSchedules(list: readonly Schedule[], now: number): Schedule[] {
  return list.filter((s) => s.enabled && typeof s.nextRunAt === "number" && Number.isFinite(s.nextRunAt) && s.nextRunAt <= now);
}

/** Follows a rename or move with each schedule's last document. */
export function followScheduleDocs(root: string, pathChange: PathChange, now: number = Date.now()): boolean {
  const list = scheduleStore.read(root);
  let changed = false;
  const next = list.map((s) => {
    const href = followHref(s.lastHref, pathChange, root);
    if (href === null) return s;
    changed = true;
    return { ...s, lastHref: href, updatedAt: now };
  });
  return changed && scheduleStore.write(root, next);
}
