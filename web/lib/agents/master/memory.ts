// The master agent's memory of a workspace: a bounded set of short-term (40) and long-term (120)
// items whose salience fades with a half-life (12 hours short, 30 days long) unless they are seen
// again. Kept in the local store "orvane:master-memory:" + root and in `.orvane/master-memory.json`
// (the envelope's member `memory`), kept in step by its own synchronisation.
//
// Each item carries, beside `lastSeenAt` (when it was last seen), `decayedAt`: the moment its
// salience was last brought up to date. Decay starts from it and sets it, so the time an item was
// last seen stays what it says, and two copies' saliences are compared at the same moment.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";

import { type Fields, isObject, text } from "../codec";
import { type FileSync, syncEnvelopeFile } from "../fileSync";

export const MEMORY_KINDS = ["observation", "fact", "preference", "commitment", "insight"] as const;
export type MemoryKind = (typeof MEMORY_KINDS)[number];
export type MemoryScope = "short" | "long";
export const MEMORY_SOURCE_KINDS = ["note", "reminder", "event", "agent", "user"] as const;
export type MemorySourceKind = (typeof MEMORY_SOURCE_KINDS)[number];

export interface MemoryItem {
  id: string;
  scope: MemoryScope;
  kind: MemoryKind;
  text: string;
  salience: number;
  createdAt: string;
  lastSeenAt: string;
  /** When `salience` was last brought up to date (absent: at `lastSeenAt`). */
  decayedAt?: string;
  reinforced: number;
  tags?: string[];
  sourceKind?: MemorySourceKind;
  sourceRef?: string;
  expiresAt?: string;
}

export interface MasterMemory {
  shortTerm: MemoryItem[];
  longTerm: MemoryItem[];
  lastConsolidatedAt?: string;
  lastCycleAt?: string;
}

/** What is handed to reinforcement: a kind and a text, and optionally the rest. */
export interface MemoryDraft {
  kind: MemoryKind;
  text: string;
  scope?: MemoryScope;
  salience?: number;
  tags?: string[];
  sourceKind?: MemorySourceKind;
  sourceRef?: string;
  expiresAt?: string;
}

export const SHORT_LIMIT = 40;
export const LONG_LIMIT = 120;
export const SHORT_HALF_LIFE_MS = 43_200_000;
export const LONG_HALF_LIFE_MS = 2_592_000_000;
export const REINFORCE_STEP = 14;
export const SHORT_FLOOR = 5;
export const LONG_FLOOR = 8;
export const TAG_LIMIT = 8;
export const RECALL_LIMIT = 8;
export const COMPACT_RECALL_LIMIT = 12;
export const DEFAULT_SALIENCE: Record<MemoryKind, number> = { observation: 38, commitment: 58, fact: 64, preference: 60, insight: 56 };
const LONG_KINDS: ReadonlySet<MemoryKind> = new Set(["fact", "preference", "insight", "commitment"]);

export const MEMORY_FILE = ".orvane/master-memory.json";
export const MEMORY_MEMBER = "memory";
export const MEMORY_CHANGED = "orvane:master-memory-changed";
export const MEMORY_APPLIED = "orvane:master-memory-applied";
export const MEMORY_PUSH_DELAY_MS = 1_500;
export const memoryKey = (root: string) => `orvane:master-memory:${root}`;
export const memoryStampKey = (root: string) => `orvane:master-memory-sync:${root}`;

export const emptyMemory = (): MasterMemory => ({ shortTerm: [], longTerm: [] });

// ---------------------------------------------------------------------------------------------
// ids, times, the codec

/** An item's text as ids compare it: NFC, trimmed, lower case, runs of white space as one blank. */
export function normalizeMemoryText(s: string): string {
  return s.normalize("NFC").trim().toLowerCase().replace(/\s+/g, " ");
}

export const memoryId = (kind: MemoryKind, textValue: string) => `${kind}:${normalizeMemoryText(textValue)}`;
export const defaultScope = (kind: MemoryKind): MemoryScope => (LONG_KINDS.has(kind) ? "long" : "short");
const clampSalience = (n: number) => Math.min(100, Math.max(0, n));
const isKind = (v: unknown): v is MemoryKind => typeof v === "string" && (MEMORY_KINDS as readonly string[]).includes(v);
const isSourceKind = (v: unknown): v is MemorySourceKind => typeof v === "string" && (MEMORY_SOURCE_KINDS as readonly string[]).includes(v);
const ms = (iso: string | undefined): number => {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(t) ? t : 0;
};
const iso = (t: number) => new Date(t).toISOString();
const isoText = (v: unknown): string | undefined => (typeof v === "string" && Number.isFinite(Date.parse(v)) ? v : undefined);

/** Tags trimmed, repeats dropped without regard to case, at most 8. */
export function cleanTags(tags: readonly unknown[] | undefined): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const t of tags ?? []) {
    if (typeof t !== "string") continue;
    const v = t.trim();
    if (!v || seen.has(v.toLowerCase())) continue;
    seen.add(v.toLowerCase());
    out.push(v);
    if (out.length >= TAG_LIMIT) break;
  }
  return out;
}

/** The moment an item's salience is as of. */
const salienceAt = (item: MemoryItem) => ms(item.decayedAt ?? item.lastSeenAt);

function readItem(f: Fields, scope: MemoryScope, now: number): MemoryItem | null {
  if (!isKind(f.kind)) return null;
  const body = text(f.text)?.trim();
  if (!body) return null;
  const createdAt = isoText(f.createdAt) ?? isoText(f.lastSeenAt) ?? iso(now);
  const lastSeenAt = isoText(f.lastSeenAt) ?? createdAt;
  const tags = Array.isArray(f.tags) ? cleanTags(f.tags) : [];
  const reinforced = typeof f.reinforced === "number" && Number.isFinite(f.reinforced) ? Math.max(1, Math.trunc(f.reinforced)) : 1;
  const decayedAt = isoText(f.decayedAt);
  return {
    id: text(f.id)?.trim() || memoryId(f.kind, body),
    scope,
    kind: f.kind,
    text: body,
    salience: typeof f.salience === "number" && Number.isFinite(f.salience) ? clampSalience(f.salience) : DEFAULT_SALIENCE[f.kind],
    createdAt,
    lastSeenAt,
    ...(decayedAt ? { decayedAt } : {}),
    reinforced,
    ...(tags.length ? { tags } : {}),
    ...(isSourceKind(f.sourceKind) ? { sourceKind: f.sourceKind } : {}),
    ...(text(f.sourceRef) ? { sourceRef: (f.sourceRef as string).trim() } : {}),
    ...(isoText(f.expiresAt) ? { expiresAt: f.expiresAt as string } : {}),
  };
}

/** Ranking: salience descending, then `reinforced`, then the latest sighting, then id. */
export function byRank(a: MemoryItem, b: MemoryItem): number {
  return b.salience - a.salience || b.reinforced - a.reinforced || ms(b.lastSeenAt) - ms(a.lastSeenAt) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

/** The lists ranked and cut to 40 short and 120 long items. */
function bounded(memory: MasterMemory): MasterMemory {
  return {
    ...memory,
    shortTerm: [...memory.shortTerm].sort(byRank).slice(0, SHORT_LIMIT),
    longTerm: [...memory.longTerm].sort(byRank).slice(0, LONG_LIMIT),
  };
}

/**
 * A stored memory, repaired: invalid items dropped, each item's scope the list it is in, an item
 * without id given its id, the first of repeated ids kept (the long list read first); anything
 * unreadable is the empty memory.
 */
export function coerceMemory(value: unknown, now: number = Date.now()): MasterMemory {
  if (!isObject(value)) return emptyMemory();
  const seen = new Set<string>();
  const list = (raw: unknown, scope: MemoryScope) => {
    const out: MemoryItem[] = [];
    if (!Array.isArray(raw)) return out;
    for (const entry of raw) {
      if (!isObject(entry)) continue;
      const item = readItem(entry, scope, now);
      if (!item || seen.has(item.id)) continue;
      seen.add(item.id);
      out.push(item);
    }
    return out;
  };
  const longTerm = list(value.longTerm, "long");
  const shortTerm = list(value.shortTerm, "short");
  const lastConsolidatedAt = isoText(value.lastConsolidatedAt);
  const lastCycleAt = isoText(value.lastCycleAt);
  return bounded({ shortTerm, longTerm, ...(lastConsolidatedAt ? { lastConsolidatedAt } : {}), ...(lastCycleAt ? { lastCycleAt } : {}) });
}

// ---------------------------------------------------------------------------------------------
// the arithmetic

/** The factor a salience keeps after `age` ms: 1 for no age, else 0.5^(age / half-life). */
export function decayFactor(scope: MemoryScope, age: number): number {
  if (age <= 0) return 1;
  return Math.pow(0.5, age / (scope === "long" ? LONG_HALF_LIFE_MS : SHORT_HALF_LIFE_MS));
}

/** An item's salience at `now` (never raised for a moment before its own). */
export function salienceNow(item: MemoryItem, now: number): number {
  return clampSalience(item.salience * decayFactor(item.scope, now - salienceAt(item)));
}

/** The item with its salience brought up to `now`. */
function decayedTo(item: MemoryItem, now: number): MemoryItem {
  if (now <= salienceAt(item)) return item;
  return { ...item, salience: salienceNow(item, now), decayedAt: iso(now) };
}

const expired = (item: MemoryItem, now: number) => item.expiresAt != null && ms(item.expiresAt) <= now;

/** Drops expired items, decays the rest to `now`, drops faded ones (short below 5, long below 8), keeps the best 40 / 120. */
export function decayMemory(memory: MasterMemory, now: number): MasterMemory {
  const keep = (items: MemoryItem[], floor: number) =>
    items
      .filter((i) => !expired(i, now))
      .map((i) => decayedTo(i, now))
      .filter((i) => i.salience >= floor);
  return bounded({ ...memory, shortTerm: keep(memory.shortTerm, SHORT_FLOOR), longTerm: keep(memory.longTerm, LONG_FLOOR) });
}

const mergeTags = (a: readonly string[] | undefined, b: readonly string[] | undefined) => cleanTags([...(a ?? []), ...(b ?? [])]);
const withTags = (item: MemoryItem, tags: string[]): MemoryItem => {
  const { tags: _old, ...rest } = item;
  return tags.length ? { ...rest, tags } : rest;
};

/**
 * Reinforces the memory with drafts at `now`: a draft whose id exists (in either list) adds 14 to
 * that item's salience, counts one more sighting, marks it seen now, merges the tags, makes it
 * long when either is long and takes the draft's source and expiry when it has them; any other
 * draft becomes a new item. Then the best 40 / 120 are kept and `lastCycleAt` is now.
 */
export function reinforceMemory(memory: MasterMemory, drafts: readonly MemoryDraft[], now: number): MasterMemory {
  const at = iso(now);
  const items = new Map<string, MemoryItem>();
  for (const i of [...memory.longTerm, ...memory.shortTerm]) if (!items.has(i.id)) items.set(i.id, i);
  for (const d of drafts) {
    if (!isKind(d.kind) || typeof d.text !== "string" || d.text.trim() === "") continue;
    const body = d.text.trim();
    const id = memoryId(d.kind, body);
    const found = items.get(id);
    const source = {
      ...(isSourceKind(d.sourceKind) ? { sourceKind: d.sourceKind } : {}),
      ...(d.sourceRef?.trim() ? { sourceRef: d.sourceRef.trim() } : {}),
      ...(isoText(d.expiresAt) ? { expiresAt: d.expiresAt } : {}),
    };
    if (found) {
      const current = decayedTo(found, now);
      const scope: MemoryScope = current.scope === "long" || d.scope === "long" ? "long" : "short";
      items.set(
        id,
        withTags(
          {
            ...current,
            ...source,
            scope,
            salience: clampSalience(current.salience + REINFORCE_STEP),
            reinforced: current.reinforced + 1,
            lastSeenAt: at,
            decayedAt: at,
          },
          mergeTags(current.tags, d.tags),
        ),
      );
    } else {
      const salience = typeof d.salience === "number" && Number.isFinite(d.salience) ? clampSalience(d.salience) : DEFAULT_SALIENCE[d.kind];
      const item: MemoryItem = {
        id,
        scope: d.scope === "long" || d.scope === "short" ? d.scope : defaultScope(d.kind),
        kind: d.kind,
        text: body,
        salience,
        createdAt: at,
        lastSeenAt: at,
        decayedAt: at,
        reinforced: 1,
        ...source,
      };
      items.set(id, withTags(item, cleanTags(d.tags)));
    }
  }
  const all = [...items.values()];
  return bounded({
    ...memory,
    shortTerm: all.filter((i) => i.scope === "short"),
    longTerm: all.filter((i) => i.scope === "long"),
    lastCycleAt: at,
  });
}

/** Two copies of one item as one: the higher salience (both at the later moment), `reinforced` from `count`, the later sighting, the earlier creation, both tags. */
function joinItems(a: MemoryItem, b: MemoryItem, reinforced: number): MemoryItem {
  const moment = Math.max(salienceAt(a), salienceAt(b));
  const sa = decayedTo(a, moment);
  const sb = decayedTo(b, moment);
  const later = ms(a.lastSeenAt) >= ms(b.lastSeenAt) ? a : b;
  const expiry = [a.expiresAt, b.expiresAt].filter((e): e is string => e != null).sort((x, y) => ms(y) - ms(x))[0];
  const { expiresAt: _e, ...base } = later;
  return withTags(
    {
      ...base,
      scope: a.scope === "long" || b.scope === "long" ? "long" : "short",
      salience: Math.max(sa.salience, sb.salience),
      reinforced,
      lastSeenAt: later.lastSeenAt,
      createdAt: ms(a.createdAt) <= ms(b.createdAt) ? a.createdAt : b.createdAt,
      decayedAt: iso(moment),
      ...(expiry ? { expiresAt: expiry } : {}),
    },
    mergeTags(a.tags, b.tags),
  );
}

/**
 * Moves to the long list every short item that is long-scoped, seen at least 3 times or of
 * salience 78 or more: an observation becomes an insight (its id recomputed, its salience at
 * least the insight's default); one that meets a long item of the same id is joined with it
 * (the higher salience, both counts added). `lastConsolidatedAt` is now.
 */
export function consolidateMemory(memory: MasterMemory, now: number): MasterMemory {
  const longs = new Map(memory.longTerm.map((i) => [i.id, i]));
  const shorts: MemoryItem[] = [];
  for (const item of memory.shortTerm) {
    if (!(item.scope === "long" || item.reinforced >= 3 || item.salience >= 78)) {
      shorts.push(item);
      continue;
    }
    const kind: MemoryKind = item.kind === "observation" ? "insight" : item.kind;
    const moved: MemoryItem = {
      ...item,
      id: memoryId(kind, item.text),
      kind,
      scope: "long",
      salience: Math.max(item.salience, DEFAULT_SALIENCE[kind]),
    };
    const existing = longs.get(moved.id);
    longs.set(moved.id, existing ? joinItems(existing, moved, existing.reinforced + moved.reinforced) : moved);
  }
  return bounded({ ...memory, shortTerm: shorts, longTerm: [...longs.values()], lastConsolidatedAt: iso(now) });
}

/**
 * Two copies of the memory as one (the file's and the local one): the union by id; for one id the
 * long scope when either is long, the higher salience compared at the same moment, the higher
 * count, the later sighting, the earlier creation, both tags and the later expiry; the later
 * consolidation and cycle times.
 */
export function mergeMemory(a: MasterMemory, b: MasterMemory): MasterMemory {
  const items = new Map<string, MemoryItem>();
  for (const i of [...a.longTerm, ...a.shortTerm, ...b.longTerm, ...b.shortTerm]) {
    const found = items.get(i.id);
    items.set(i.id, found ? joinItems(found, i, Math.max(found.reinforced, i.reinforced)) : i);
  }
  const all = [...items.values()];
  const later = (x?: string, y?: string) => (x == null ? y : y == null ? x : ms(x) >= ms(y) ? x : y);
  const lastConsolidatedAt = later(a.lastConsolidatedAt, b.lastConsolidatedAt);
  const lastCycleAt = later(a.lastCycleAt, b.lastCycleAt);
  return bounded({
    shortTerm: all.filter((i) => i.scope === "short"),
    longTerm: all.filter((i) => i.scope === "long"),
    ...(lastConsolidatedAt ? { lastConsolidatedAt } : {}),
    ...(lastCycleAt ? { lastCycleAt } : {}),
  });
}

export interface RecallOptions {
  /** Without it (compact mode) the 12 best by ranking are taken. */
  now?: number;
  keywords?: readonly string[];
  limit?: number;
  compact?: boolean;
}

/**
 * The items most relevant now: salience decayed to now, 9 for each keyword found in the text or
 * tags (at most 4), 6 for long items, 8 for commitments; best first, ties by id; 8 by default,
 * 12 in compact mode.
 */
export function recallMemory(memory: MasterMemory, options: RecallOptions = {}): MemoryItem[] {
  const limit = options.limit ?? (options.compact ? COMPACT_RECALL_LIMIT : RECALL_LIMIT);
  const all = [...memory.longTerm, ...memory.shortTerm];
  if (options.now == null) {
    if (options.compact) return [...all].sort(byRank).slice(0, limit);
  }
  const now = options.now ?? Date.now();
  const keywords = [...new Set((options.keywords ?? []).map(normalizeMemoryText).filter((k) => [...k].length >= 2))];
  const scored = all.map((item) => {
    const body = normalizeMemoryText(item.text);
    const tags = (item.tags ?? []).map((t) => t.toLowerCase());
    const hits = keywords.filter((k) => body.includes(k) || tags.some((t) => t.includes(k))).length;
    const score = salienceNow(item, now) + 9 * Math.min(hits, 4) + (item.scope === "long" ? 6 : 0) + (item.kind === "commitment" ? 8 : 0);
    return { item, score };
  });
  return scored
    .sort((x, y) => y.score - x.score || (x.item.id < y.item.id ? -1 : x.item.id > y.item.id ? 1 : 0))
    .slice(0, limit)
    .map((s) => s.item);
}

/** The signature the file sync compares: each item's id, rounded salience, count and scope, sorted; then both times. */
export function memorySignature(memory: MasterMemory): string {
  const items = [...memory.shortTerm, ...memory.longTerm].map((i) => [i.id, Math.round(i.salience), i.reinforced, i.scope].join("|")).sort();
  return `${items.join(",")}#${memory.lastConsolidatedAt ?? ""}#${memory.lastCycleAt ?? ""}`;
}

// ---------------------------------------------------------------------------------------------
// the memory in prompts

/** The memory as prompts carry it: "장기 기억:" and its lines, an empty line, "단기 기억:" and its lines; each block only when it has items. */
export function memoryText(items: readonly MemoryItem[]): string {
  const block = (title: string, list: MemoryItem[]) => (list.length ? [title, ...list.map((i) => `- ${i.text}`)].join("\n") : "");
  const long = block(
    "장기 기억:",
    items.filter((i) => i.scope === "long"),
  );
  const short = block(
    "단기 기억:",
    items.filter((i) => i.scope === "short"),
  );
  return [long, short].filter((b) => b !== "").join("\n\n");
}

/** The memory text of a stored memory: every item (long first), or the 12 recalled ones in compact mode. */
export function memoryPromptText(memory: MasterMemory, options: { compact?: boolean; now?: number; keywords?: readonly string[] } = {}): string {
  const items = options.compact
    ? recallMemory(memory, { compact: true, now: options.now, keywords: options.keywords })
    : [...memory.longTerm, ...memory.shortTerm];
  return memoryText(items);
}

/**
 * The memory text a prompt of `root` carries under the master settings: empty with memory off;
 * every item, or the 12 most relevant to `keywords` at `now` with the compact setting.
 */
export function masterMemoryText(
  root: string,
  settings: { masterMemoryEnabled?: boolean; masterMemoryCompactContext?: boolean },
  options: { keywords?: readonly string[]; now?: number } = {},
): string {
  if (settings.masterMemoryEnabled === false || !root) return "";
  return memoryPromptText(readMemory(root, options.now), { compact: settings.masterMemoryCompactContext === true, ...options });
}

export interface MemoryStats {
  shortCount: number;
  longCount: number;
  total: number;
  storageBytes: number;
  contextCharacters: number;
  estimatedContextTokens: number;
}

export function memoryStats(memory: MasterMemory): MemoryStats {
  const contextCharacters = memoryPromptText(memory).length;
  return {
    shortCount: memory.shortTerm.length,
    longCount: memory.longTerm.length,
    total: memory.shortTerm.length + memory.longTerm.length,
    storageBytes: new TextEncoder().encode(JSON.stringify(memory)).length,
    contextCharacters,
    estimatedContextTokens: contextCharacters === 0 ? 0 : Math.ceil(contextCharacters / 2),
  };
}

// ---------------------------------------------------------------------------------------------
// the store

export function readMemory(root: string, now: number = Date.now()): MasterMemory {
  return root ? coerceMemory(jsonStorage.get(memoryKey(root)), now) : emptyMemory();
}

/** Stores the memory and fires `event`; false when there is no root or storage refused it (the previous copy stays). */
export function writeMemory(root: string, memory: MasterMemory, event: string = MEMORY_CHANGED): boolean {
  if (!root || !writeTolerant(memoryKey(root), JSON.stringify(memory))) return false;
  dispatchStoreChange(event, root);
  return true;
}

/** Reads the stored copy, changes it and stores it; the changed memory, or null when nothing was stored. */
function updateMemory(root: string, change: (m: MasterMemory) => MasterMemory, now: number): MasterMemory | null {
  if (!root) return null;
  const next = change(readMemory(root, now));
  return writeMemory(root, next) ? next : null;
}

/** Adds drafts to the stored memory at `now`: decayed, reinforced with them, consolidated, stored. */
export function rememberDrafts(root: string, drafts: readonly MemoryDraft[], now: number = Date.now()): MasterMemory | null {
  return updateMemory(root, (m) => consolidateMemory(reinforceMemory(decayMemory(m, now), drafts, now), now), now);
}

/** Removes the item from both lists; false when there was none. */
export function forgetMemory(root: string, id: string): boolean {
  const memory = readMemory(root);
  if (!memory.shortTerm.some((i) => i.id === id) && !memory.longTerm.some((i) => i.id === id)) return false;
  return writeMemory(root, {
    ...memory,
    shortTerm: memory.shortTerm.filter((i) => i.id !== id),
    longTerm: memory.longTerm.filter((i) => i.id !== id),
  });
}

export function clearMemory(root: string): boolean {
  return writeMemory(root, emptyMemory());
}

/** The memory store of a root, with the keys the hub's Memory view reads. */
export function memoryStore(root: string) {
  return {
    memory: () => readMemory(root),
    stats: () => memoryStats(readMemory(root)),
    recall: (options: RecallOptions = {}) => recallMemory(readMemory(root), options),
    forget: (id: string) => forgetMemory(root, id),
    clear: () => clearMemory(root),
  };
}

// ---------------------------------------------------------------------------------------------
// a user's request

export const USER_REQUEST_MAX = 800;
export const USER_REQUEST_SALIENCE = 48;
export const USER_PREFERENCE_SALIENCE = 72;
const STANDING_WORDS_KO = ["항상", "앞으로", "선호", "좋아해", "좋아합니다", "말투", "하지 마", "금지", "반드시", "기억해"];
const STANDING_WORDS_EN = ["always", "from now on", "prefer", "do not", "don't", "never", "any case"];

/** Whether a request states a standing instruction (항상, 앞으로, always, from now on, never, …). */
export function isStandingInstruction(request: string): boolean {
  const lower = request.toLowerCase().replace(/’/g, "'");
  return STANDING_WORDS_KO.some((w) => request.includes(w)) || STANDING_WORDS_EN.some((w) => lower.includes(w));
}

/** The drafts a user's request gives: the request as an observation, and a long preference when it states a standing instruction. */
export function userRequestDrafts(request: string, context: { scopeLabel?: string; activeRelPath?: string } = {}): MemoryDraft[] {
  const body = request.replace(/\s+/g, " ").trim().slice(0, USER_REQUEST_MAX).trim();
  if (!body) return [];
  const tags = cleanTags([context.scopeLabel, context.activeRelPath]);
  const drafts: MemoryDraft[] = [
    { kind: "observation", text: `사용자 요청: ${body}`, scope: "short", salience: USER_REQUEST_SALIENCE, sourceKind: "user", tags },
  ];
  if (isStandingInstruction(body))
    drafts.push({
      kind: "preference",
      text: `사용자 선호/지시: ${body}`,
      scope: "long",
      salience: USER_PREFERENCE_SALIENCE,
      sourceKind: "user",
      tags,
    });
  return drafts;
}

/** Remembers what the user asked of the chat (the chat calls it when memory is on). */
export function rememberUserRequest(
  root: string,
  request: string,
  context: { scopeLabel?: string; activeRelPath?: string } = {},
  now: number = Date.now(),
): MasterMemory | null {
  const drafts = userRequestDrafts(request, context);
  return drafts.length ? rememberDrafts(root, drafts, now) : null;
}

// ---------------------------------------------------------------------------------------------
// the file's synchronisation

export type MemorySync = FileSync;

const coerceFileMemory = (value: unknown) => coerceMemory(value);

/**
 * Keeps the memory of `root` in step with its file: pulls now and on focus (at most every 30 s),
 * merging a file newer than the stamp; pushes 1.5 s after the last local change and after a merge
 * whose signature differs from the file's, never when the file already holds the same signature.
 * A failed write keeps the local copy; the next change tries again.
 */
export function startMemorySync(root: string): MemorySync {
  return syncEnvelopeFile(root, {
    changedEvent: MEMORY_CHANGED,
    pushDelayMs: MEMORY_PUSH_DELAY_MS,
    file: MEMORY_FILE,
    member: MEMORY_MEMBER,
    stampKey: memoryStampKey(root),
    coerce: coerceFileMemory,
    read: () => readMemory(root),
    write: (merged) => writeMemory(root, merged, MEMORY_APPLIED),
    merge: mergeMemory,
    signature: memorySignature,
  });
}
