// The activity log of a workspace: what the hub's agents did, newest first, at most 200 entries,
// in the local store "orvane:agent-activity:" + root and in `.orvane/agent-activity.json` (the
// envelope's member `log`), kept in step by its own synchronisation.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";
import { newId, type PathChange } from "@/lib/workspace";

import { type Fields, defined, isObject, readList, text } from "./codec";
import { type FileSync, syncEnvelopeFile } from "./fileSync";
import { followHref, followPaths } from "./paths";

export const ACTIVITY_KINDS = ["master-run", "decision", "team-change", "chat-run", "goal-plan", "task-run"] as const;
export type ActivityKind = (typeof ACTIVITY_KINDS)[number];

export const ACTIVITY_LABELS: Record<ActivityKind, string> = {
  "master-run": "분석 실행",
  decision: "제안 결정",
  "team-change": "팀 변경",
  "chat-run": "AI 챗",
  "goal-plan": "목표 분석",
  "task-run": "태스크 실행",
};

export interface ActivityEntry {
  id: string;
  at: string;
  agentId: string;
  agentName: string;
  kind: ActivityKind;
  title: string;
  detail?: string;
  href?: string;
  hrefLabel?: string;
  resultDocs?: string[];
  goalId?: string;
  taskId?: string;
}

export interface ActivityLog {
  activities: ActivityEntry[];
}

export const ACTIVITY_LIMIT = 200;
export const ACTIVITY_FILE = ".orvane/agent-activity.json";
export const ACTIVITY_CHANGED = "orvane:agent-activity-changed";
export const ACTIVITY_APPLIED = "orvane:agent-activity-applied";
export const ACTIVITY_PUSH_DELAY_MS = 1_200;

export const activityKey = (root: string) => `orvane:agent-activity:${root}`;
export const activityStampKey = (root: string) => `orvane:agent-activity-sync:${root}`;

function readEntry(v: Fields): ActivityEntry | null {
  const id = text(v.id);
  const kind = ACTIVITY_KINDS.find((k) => k === v.kind);
  if (!id || !kind) return null;
  const str = (x: unknown) => (typeof x === "string" ? x : "");
  const docs = Array.isArray(v.resultDocs) ? v.resultDocs.filter((d): d is string => typeof d === "string" && d.trim() !== "") : [];
  return defined<ActivityEntry>({
    id,
    at: str(v.at),
    agentId: text(v.agentId) ?? "master",
    agentName: str(v.agentName),
    kind,
    title: str(v.title),
    detail: text(v.detail),
    href: text(v.href),
    hrefLabel: text(v.hrefLabel),
    resultDocs: docs.length > 0 ? docs : undefined,
    goalId: text(v.goalId),
    taskId: text(v.taskId),
  });
}

/** The entries of a log value (an object with `activities`, or the array itself), at most 200. */
export function coerceActivities(value: unknown): ActivityEntry[] {
  const list = isObject(value) ? value.activities : value;
  return readList(list, readEntry).slice(0, ACTIVITY_LIMIT);
}

export function readActivities(root: string): ActivityEntry[] {
  return root ? coerceActivities(jsonStorage.get(activityKey(root))) : [];
}

function writeActivities(root: string, activities: readonly ActivityEntry[], event = ACTIVITY_CHANGED): boolean {
  if (!root || !writeTolerant(activityKey(root), JSON.stringify({ activities }))) return false;
  dispatchStoreChange(event, root);
  return true;
}

export type NewActivity = Omit<ActivityEntry, "id" | "at" | "agentName"> & { agentName?: string };

/** Where appended entries are queued for delivery elsewhere (the Discord relay); each entry once. */
export type ActivityOutbox = (root: string, entry: ActivityEntry) => void;
let outbox: ActivityOutbox | null = null;

/** Sets the outbox appended entries are queued in; answers the function that takes it back. */
export function registerActivityOutbox(next: ActivityOutbox): () => void {
  outbox = next;
  return () => {
    if (outbox === next) outbox = null;
  };
}

/**
 * Appends an entry (new id, `at` now) first and keeps the 200 newest, re-reading the stored log
 * first so that appends between awaits keep each other. Never throws: a failure leaves the log as
 * it was and answers null.
 */
export function logActivity(root: string, input: NewActivity, now: Date = new Date()): ActivityEntry | null {
  try {
    if (!root) return null;
    const raw = { ...input, id: newId("activity-"), at: now.toISOString(), agentName: input.agentName ?? "" };
    const entry = readEntry(raw as unknown as Fields);
    if (!entry) return null;
    const rest = readActivities(root).filter((a) => a.id !== entry.id);
    if (!writeActivities(root, [entry, ...rest].slice(0, ACTIVITY_LIMIT))) return null;
    try {
      outbox?.(root, entry);
    } catch {
      // the relay's failure is its own
    }
    return entry;
  } catch {
    return null;
  }
}

export function removeActivity(root: string, id: string): boolean {
  const list = readActivities(root);
  const kept = list.filter((a) => a.id !== id);
  return kept.length !== list.length && writeActivities(root, kept);
}

export function clearActivities(root: string): boolean {
  return readActivities(root).length > 0 && writeActivities(root, []);
}

/** Every entry's link and result documents after a rename or move. */
export function followActivityDocs(root: string, change: PathChange): boolean {
  let changed = false;
  const next = readActivities(root).map((a) => {
    const href = followHref(a.href, change, root);
    const docs = followPaths(a.resultDocs, change, root);
    if (href == null && docs == null) return a;
    changed = true;
    return { ...a, ...(href != null ? { href } : {}), ...(docs ? { resultDocs: docs } : {}) };
  });
  return changed && writeActivities(root, next);
}

const byAtDescending = (a: ActivityEntry, b: ActivityEntry) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0);

/** The union by id of the local and the file's entries (the local one wins), newest first, at most 200. */
export function mergeActivities(local: readonly ActivityEntry[], file: readonly ActivityEntry[]): ActivityEntry[] {
  const ids = new Set(local.map((a) => a.id));
  return [...local, ...file.filter((a) => !ids.has(a.id))].sort(byAtDescending).slice(0, ACTIVITY_LIMIT);
}

export type ActivitySync = FileSync;

/**
 * Keeps the activity log of `root` in step with its file: pulls now and on focus (at most every
 * 30 s), merging a file newer than the stamp; pushes 1.2 s after the last local change, and after
 * a merge whose ids differ from the file's.
 */
export function startActivitySync(root: string): ActivitySync {
  return syncEnvelopeFile(root, {
    changedEvent: ACTIVITY_CHANGED,
    pushDelayMs: ACTIVITY_PUSH_DELAY_MS,
    file: ACTIVITY_FILE,
    member: "log",
    stampKey: activityStampKey(root),
    coerce: coerceActivities,
    read: () => readActivities(root),
    write: (merged) => writeActivities(root, merged, ACTIVITY_APPLIED),
    merge: mergeActivities,
    encode: (local) => ({ activities: local }),
    // the ids alone: a push follows every local change, and a merge is written back when its ids differ
    signature: (list) =>
      list
        .map((a) => a.id)
        .sort()
        .join(","),
    skipSame: false,
  });
}
