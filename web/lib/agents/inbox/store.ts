// The inbox of a workspace: its local copy "orvane:agent-inbox:" + root ({suggestions, lastRunAt}),
// the suppression list of the day, the merging of producers' batches with what the user has seen
// or decided, the user's operations with the activities they log, and the synchronisation with
// `.orvane/agent-inbox.json` (the envelope's member `inbox`). Every write re-reads the stored copy.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";

import { logActivity } from "../activity";
import { isObject } from "../codec";
import { type FileSync, syncEnvelopeFile } from "../fileSync";
import {
  INBOX_LIMIT,
  MERGED_FROM_LIMIT,
  byNewest,
  byPriority,
  cleanIds,
  coerceInbox,
  emptyInbox,
  kindLabel,
  localDate,
  readSuggestion,
  withoutConceptDuplicates,
  type InboxSource,
  type InboxState,
  type InboxStatus,
  type InboxSuggestion,
} from "./model";

export const INBOX_FILE = ".orvane/agent-inbox.json";
export const INBOX_MEMBER = "inbox";
export const INBOX_CHANGED = "orvane:agent-inbox-changed";
export const INBOX_APPLIED = "orvane:agent-inbox-applied";
export const INBOX_PUSH_DELAY_MS = 1_200;
export const AUTO_RUN_AFTER_MS = 21_600_000;
export const inboxKey = (root: string) => `orvane:agent-inbox:${root}`;
export const inboxStampKey = (root: string) => `orvane:agent-inbox-sync:${root}`;
export const suppressKey = (root: string) => `orvane:agent-inbox-suppress:${root}`;

const MASTER_AGENT = { agentId: "master", agentName: "마스터" } as const;

// ---------------------------------------------------------------------------------------------
// the local copy

export function readInbox(root: string): InboxState {
  return root ? coerceInbox(jsonStorage.get(inboxKey(root))) : emptyInbox();
}

/** Stores the inbox (newest first, at most 100) and fires the event; false when there is no root or storage refused. */
export function writeInbox(root: string, state: InboxState, event: string = INBOX_CHANGED): boolean {
  if (!root) return false;
  const value: InboxState = { suggestions: state.suggestions.slice(0, INBOX_LIMIT), lastRunAt: state.lastRunAt };
  if (!writeTolerant(inboxKey(root), JSON.stringify(value))) return false;
  dispatchStoreChange(event, root);
  return true;
}

// ---------------------------------------------------------------------------------------------
// suppression (today only)

/** The ids the user deleted today; entries of other days are not honoured. */
export function suppressedToday(root: string, now: Date | number = new Date()): Set<string> {
  const raw = root ? jsonStorage.get(suppressKey(root)) : null;
  const today = localDate(now);
  const out = new Set<string>();
  if (isObject(raw)) for (const [id, day] of Object.entries(raw)) if (day === today) out.add(id);
  return out;
}

function suppress(root: string, ids: readonly string[], now: Date | number): void {
  const today = localDate(now);
  const kept: Record<string, string> = {};
  for (const id of suppressedToday(root, now)) kept[id] = today;
  for (const id of ids) kept[id] = today;
  writeTolerant(suppressKey(root), JSON.stringify(kept));
}

// ---------------------------------------------------------------------------------------------
// views of the list

const isPending = (s: InboxSuggestion) => s.status === "new" || s.status === "seen";

/** New and seen, by priority then newest, one per concept, without today's suppressed ids. */
export function pendingOf(list: readonly InboxSuggestion[], suppressed: ReadonlySet<string> = new Set()): InboxSuggestion[] {
  return withoutConceptDuplicates(list.filter((s) => isPending(s) && !suppressed.has(s.id)).sort(byPriority));
}

/** Done and dismissed, newest first. */
export function archivedOf(list: readonly InboxSuggestion[]): InboxSuggestion[] {
  return list.filter((s) => !isPending(s)).sort(byNewest);
}

/** Whether the inbox analysis is due: never run, or more than 6 hours ago. */
export function shouldAutoRun(state: Pick<InboxState, "lastRunAt">, now: number = Date.now()): boolean {
  if (!state.lastRunAt) return true;
  const at = Date.parse(state.lastRunAt);
  return !Number.isFinite(at) || now - at > AUTO_RUN_AFTER_MS;
}

// ---------------------------------------------------------------------------------------------
// merging batches

const sourceKey = (s: InboxSource) => `${s.kind}\u0000${s.label}\u0000${s.relPath ?? ""}`;

function unionSources(lists: ReadonlyArray<readonly InboxSource[] | undefined>): InboxSource[] {
  const seen = new Set<string>();
  const out: InboxSource[] = [];
  for (const list of lists)
    for (const s of list ?? []) {
      const key = sourceKey(s);
      if (seen.has(key) || out.length >= 10) continue;
      seen.add(key);
      out.push(s);
    }
  return out;
}

/** Which existing suggestions absent from a batch stay (besides done and dismissed ones). */
export type KeepRule = (id: string) => boolean;

/** The inbox analysis keeps the other producers' cards. */
export const INBOX_KEEP: KeepRule = (id) => id.startsWith("master:") || id.startsWith("wsdoc:") || id.startsWith("teamrec:");
/** The master cycle keeps every card but its own. */
export const MASTER_KEEP: KeepRule = (id) => !id.startsWith("master:");

/**
 * A batch merged into the existing list: what incoming cards absorb through `mergedFrom` leaves
 * the list; a done or dismissed card of the same id stays as it is, a new or seen one takes the
 * incoming content with its own status, `createdAt` and `decidedAt`; cards absent from the batch
 * stay when decided or kept by `keep`. Newest first, at most 100.
 */
export function ingestBatch(existing: readonly InboxSuggestion[], batch: readonly InboxSuggestion[], keep: KeepRule): InboxSuggestion[] {
  let current = [...existing];
  const absorbedIds = new Set<string>();
  const incoming = batch.map((item) => {
    const { mergedFrom, ...rest } = item;
    const absorbed: InboxSuggestion[] = [];
    for (const id of mergedFrom ?? []) {
      if (id === item.id || absorbedIds.has(id)) continue;
      const found = current.find((s) => s.id === id && isPending(s));
      if (!found) continue;
      absorbedIds.add(id);
      absorbed.push(found);
    }
    if (absorbed.length === 0) return rest as InboxSuggestion;
    current = current.filter((s) => !absorbed.includes(s));
    const merged = cleanIds(
      absorbed.flatMap((a) => [a.id, ...(a.mergedFrom ?? [])]),
      item.id,
    ).slice(0, MERGED_FROM_LIMIT);
    const starts = [...absorbed.map((a) => a.firstSeenAt || a.createdAt), item.createdAt].filter(Boolean).sort();
    const sources = unionSources([item.sources, ...absorbed.map((a) => a.sources)]);
    return {
      ...rest,
      priority: Math.max(item.priority, ...absorbed.map((a) => a.priority)),
      ...(sources.length ? { sources } : {}),
      mergedFrom: merged,
      ...(starts.length ? { firstSeenAt: starts[0] } : {}),
    } as InboxSuggestion;
  });
  const byId = new Map(current.map((s) => [s.id, s]));
  const batchIds = new Set(incoming.map((s) => s.id));
  const out: InboxSuggestion[] = current.filter((s) => !batchIds.has(s.id) && (!isPending(s) || keep(s.id)));
  for (const item of incoming) {
    const old = byId.get(item.id);
    if (old && !isPending(old)) out.push(old);
    else if (old) out.push(carryDecision(item, old));
    else out.push(item);
  }
  return out.sort(byNewest).slice(0, INBOX_LIMIT);
}

function carryDecision(item: InboxSuggestion, old: InboxSuggestion): InboxSuggestion {
  const { decidedAt: _drop, ...rest } = item;
  return { ...rest, status: old.status, createdAt: old.createdAt, ...(old.decidedAt !== undefined ? { decidedAt: old.decidedAt } : {}) };
}

/** The workspace analysis's cards added: a decided card of the same id stays, a pending one takes the new content. */
export function mergeWorkspaceAnalysis(existing: readonly InboxSuggestion[], incoming: readonly InboxSuggestion[]): InboxSuggestion[] {
  const out = [...existing];
  for (const item of incoming) {
    const i = out.findIndex((s) => s.id === item.id);
    if (i < 0) out.push(item);
    else if (isPending(out[i])) out[i] = carryDecision(item, out[i]);
  }
  return out.sort(byNewest).slice(0, INBOX_LIMIT);
}

// ---------------------------------------------------------------------------------------------
// operations

function update(root: string, change: (state: InboxState) => InboxState | null): boolean {
  const state = readInbox(root);
  const next = change(state);
  return next !== null && writeInbox(root, next);
}

function setStatus(root: string, id: string, status: InboxStatus, now: number): InboxSuggestion | null {
  let found: InboxSuggestion | null = null;
  update(root, (state) => {
    const i = state.suggestions.findIndex((s) => s.id === id);
    if (i < 0) return null;
    const list = [...state.suggestions];
    const { decidedAt: _d, ...rest } = list[i];
    // a restore is the user's decision too: stamped, so that another device's older accept does not undo it
    list[i] = { ...rest, status, decidedAt: now };
    found = list[i];
    return { ...state, suggestions: list };
  });
  return found;
}

/** Every new suggestion becomes seen; false when there was none. */
export function markSeen(root: string): boolean {
  return update(root, (state) =>
    state.suggestions.some((s) => s.status === "new")
      ? { ...state, suggestions: state.suggestions.map((s) => (s.status === "new" ? { ...s, status: "seen" as const } : s)) }
      : null,
  );
}

/** Records the user's acceptance: status done, `decidedAt` now, the "수락" decision activity. */
export function recordAccepted(root: string, id: string, now: number = Date.now()): InboxSuggestion | null {
  const s = setStatus(root, id, "done", now);
  if (s) logActivity(root, { ...MASTER_AGENT, kind: "decision", title: `수락: ${s.title}`, detail: kindLabel(s.kind) }, new Date(now));
  return s;
}

/** Later: status dismissed, `decidedAt` now, the "나중에" activity. */
export function dismissSuggestion(root: string, id: string, now: number = Date.now()): InboxSuggestion | null {
  const s = setStatus(root, id, "dismissed", now);
  if (s) logActivity(root, { ...MASTER_AGENT, kind: "decision", title: `나중에: ${s.title}`, detail: kindLabel(s.kind) }, new Date(now));
  return s;
}

/** A done or dismissed card back to seen (`decidedAt` now). */
export function restoreSuggestion(root: string, id: string, now: number = Date.now()): InboxSuggestion | null {
  const current = readInbox(root).suggestions.find((s) => s.id === id);
  if (!current || isPending(current)) return null;
  return setStatus(root, id, "seen", now);
}

function removeIds(root: string, ids: ReadonlySet<string>): InboxSuggestion[] {
  let removed: InboxSuggestion[] = [];
  update(root, (state) => {
    removed = state.suggestions.filter((s) => ids.has(s.id));
    return removed.length ? { ...state, suggestions: state.suggestions.filter((s) => !ids.has(s.id)) } : null;
  });
  return removed;
}

/** Deletes a card (the "삭제" activity first). */
export function removeSuggestion(root: string, id: string, now: number = Date.now()): boolean {
  const s = readInbox(root).suggestions.find((x) => x.id === id);
  if (!s) return false;
  logActivity(root, { ...MASTER_AGENT, kind: "decision", title: `삭제: ${s.title}`, detail: kindLabel(s.kind) }, new Date(now));
  return removeIds(root, new Set([id])).length > 0;
}

/** Deletes a card and keeps a producer from raising it again until local midnight. */
export function deleteToday(root: string, id: string, now: number = Date.now()): boolean {
  const s = readInbox(root).suggestions.find((x) => x.id === id);
  if (!s) return false;
  logActivity(root, { ...MASTER_AGENT, kind: "decision", title: `삭제: ${s.title}`, detail: kindLabel(s.kind) }, new Date(now));
  suppress(root, [id], now);
  return removeIds(root, new Set([id])).length > 0;
}

/** Every current card suppressed for today and the list emptied. */
export function deleteAll(root: string, now: number = Date.now()): boolean {
  const state = readInbox(root);
  if (state.suggestions.length === 0) return false;
  suppress(
    root,
    state.suggestions.map((s) => s.id),
    now,
  );
  return writeInbox(root, { ...state, suggestions: [] });
}

/** Keeps only new and seen cards. */
export function clearArchived(root: string): boolean {
  return update(root, (state) => {
    const kept = state.suggestions.filter(isPending);
    return kept.length === state.suggestions.length ? null : { ...state, suggestions: kept };
  });
}

/** A producer's cards as new ones of now. */
export function freshSuggestions(list: readonly unknown[], now: number = Date.now()): InboxSuggestion[] {
  const at = new Date(now).toISOString();
  const out: InboxSuggestion[] = [];
  for (const raw of list) {
    if (!isObject(raw)) continue;
    const s = readSuggestion({ ...raw, status: "new", createdAt: at, decidedAt: undefined });
    if (s) out.push(s);
  }
  return out;
}

/**
 * The master cycle's recommendations merged in (every card but its own kept); nothing happens for
 * an empty batch while no master card is pending. Sets `lastRunAt` and logs "상시 추론" when any of
 * the batch is new. Answers how many of the batch are new afterwards.
 */
export function ingestRecommendationBatch(root: string, batch: readonly unknown[], now: number = Date.now()): number {
  const incoming = freshSuggestions(batch, now).filter((s) => !suppressedToday(root, now).has(s.id));
  const state = readInbox(root);
  if (incoming.length === 0 && !state.suggestions.some((s) => s.id.startsWith("master:") && isPending(s))) return 0;
  const merged = ingestBatch(state.suggestions, incoming, MASTER_KEEP);
  writeInbox(root, { suggestions: merged, lastRunAt: new Date(now).toISOString() });
  const ids = new Set(incoming.map((s) => s.id));
  const fresh = merged.filter((s) => ids.has(s.id) && s.status === "new").length;
  if (fresh > 0) logActivity(root, { ...MASTER_AGENT, kind: "master-run", title: "상시 추론", detail: `추천 ${fresh}건` }, new Date(now));
  return fresh;
}

// ---------------------------------------------------------------------------------------------
// the file's synchronisation

const STATUS_RANK: Record<InboxStatus, number> = { new: 0, seen: 1, dismissed: 2, done: 3 };

function wins(a: InboxSuggestion, b: InboxSuggestion): boolean {
  const da = a.decidedAt ?? -Infinity;
  const db = b.decidedAt ?? -Infinity;
  if (da !== db) return da > db;
  if (STATUS_RANK[a.status] !== STATUS_RANK[b.status]) return STATUS_RANK[a.status] > STATUS_RANK[b.status];
  if (a.createdAt !== b.createdAt) return a.createdAt > b.createdAt;
  return a.id <= b.id;
}

const later = (a: string | null, b: string | null) => (!a ? b : !b ? a : a >= b ? a : b);

/**
 * Two copies merged: per id the later decision wins, then the higher status, then the later
 * `createdAt`; cards another one absorbed are dropped unless decided; newest first, at most 100;
 * the later `lastRunAt`.
 */
export function mergeInbox(a: InboxState, b: InboxState): InboxState {
  const byId = new Map<string, InboxSuggestion>();
  for (const s of [...a.suggestions, ...b.suggestions]) {
    const other = byId.get(s.id);
    if (!other || wins(s, other)) byId.set(s.id, s);
  }
  const all = [...byId.values()];
  const absorbed = new Set(all.flatMap((s) => s.mergedFrom ?? []));
  const suggestions = all
    .filter((s) => !absorbed.has(s.id) || !isPending(s))
    .sort(byNewest)
    .slice(0, INBOX_LIMIT);
  return { suggestions, lastRunAt: later(a.lastRunAt, b.lastRunAt) };
}

/** What the push compares: every card's id, status and decision time, and `lastRunAt`. */
export function inboxSignature(state: InboxState): string {
  const cards = state.suggestions.map((s) => `${s.id}|${s.status}|${s.decidedAt ?? ""}`).sort();
  return `${cards.join(",")}#${state.lastRunAt ?? ""}`;
}

/**
 * Keeps the inbox of `root` in step with its file: pulls now and on focus (at most every 30 s),
 * merging a file newer than the stamp; pushes 1.2 s after the last local change, and after a
 * merge that differs from the file, and only when the local copy differs from the file's.
 */
export function startInboxSync(root: string): FileSync {
  return syncEnvelopeFile(root, {
    changedEvent: INBOX_CHANGED,
    pushDelayMs: INBOX_PUSH_DELAY_MS,
    file: INBOX_FILE,
    member: INBOX_MEMBER,
    stampKey: inboxStampKey(root),
    coerce: coerceInbox,
    read: () => readInbox(root),
    write: (merged) => writeInbox(root, merged, INBOX_APPLIED),
    merge: mergeInbox,
    signature: inboxSignature,
  });
}
