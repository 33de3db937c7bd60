// The chat's session store, module-wide: the sessions of every host, each host's order (newest
// first) and active session, and per session what lives outside the record (the abort flag, the
// running CLI run's controller, the confirmation shown and those waiting, the workspace the global
// chat routed to). Every change tells the listeners; `allSessions` is the list of all hosts'
// sessions, newest change first (read by the workspace tabs' marks and other views).
import type { ChatSession, Confirmation } from "./types";

export interface Waiting {
  confirmation: Confirmation;
  resolve(yes: boolean): void;
}

export interface Runtime {
  aborted: boolean;
  /** Which send owns the session now (a cancelled send that ends later changes nothing). */
  run: number;
  controller: AbortController | null;
  shown: Waiting | null;
  queue: Waiting[];
  routedId: string | null;
}

const sessions = new Map<string, ChatSession>();
const runtimes = new Map<string, Runtime>();
const hosts = new Map<string, { order: string[]; active: string | null }>();
const listeners = new Set<() => void>();
let version = 0;
let clock: () => number = Date.now;

export function setChatClock(now: () => number): void {
  clock = now;
}
export const chatNow = () => clock();

function changed(): void {
  version++;
  for (const l of [...listeners]) l();
}

export function subscribeChat(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Changes with every change of any session (the hook's snapshot). */
export const chatVersion = () => version;

export const sessionOf = (id: string): ChatSession | undefined => sessions.get(id);

export function runtimeOf(id: string): Runtime {
  let r = runtimes.get(id);
  if (!r) runtimes.set(id, (r = { aborted: false, run: 0, controller: null, shown: null, queue: [], routedId: null }));
  return r;
}

export function hostOf(key: string): { order: string[]; active: string | null } {
  let h = hosts.get(key);
  if (!h) hosts.set(key, (h = { order: [], active: null }));
  return h;
}

export function hostSessions(key: string): ChatSession[] {
  return hostOf(key)
    .order.map((id) => sessions.get(id))
    .filter((s): s is ChatSession => s !== undefined);
}

/** Puts a new session first in its host's order and makes it active. */
export function addSession(session: ChatSession): void {
  sessions.set(session.id, session);
  const h = hostOf(session.wsKey);
  h.order = [session.id, ...h.order];
  h.active = session.id;
  changed();
}

export function setActive(key: string, id: string | null): void {
  const h = hostOf(key);
  if (h.active === id) return;
  h.active = id;
  changed();
}

/** Changes a session's record (its `updatedAt` too); a removed session stays removed. */
export function patchSession(id: string, patch: Partial<ChatSession> | ((s: ChatSession) => Partial<ChatSession>)): void {
  const s = sessions.get(id);
  if (!s) return;
  const p = typeof patch === "function" ? patch(s) : patch;
  sessions.set(id, { ...s, ...p, updatedAt: Math.max(clock(), s.updatedAt) });
  changed();
}

/** Removes a session; when it was active, the one at its place, else before it, else none becomes active. */
export function removeSession(id: string): void {
  const s = sessions.get(id);
  if (!s) return;
  sessions.delete(id);
  runtimes.delete(id);
  const h = hostOf(s.wsKey);
  const at = h.order.indexOf(id);
  h.order = h.order.filter((x) => x !== id);
  if (h.active === id) h.active = h.order[at] ?? h.order[at - 1] ?? h.order[0] ?? null;
  changed();
}

let allCache: { version: number; list: ChatSession[] } | null = null;

/** Every host's sessions, newest change first. */
export function allSessions(): ChatSession[] {
  if (allCache?.version !== version) allCache = { version, list: [...sessions.values()].sort((a, b) => b.updatedAt - a.updatedAt) };
  return allCache.list;
}

let idCounter = 0;
export function newSessionId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `sess-${clock()}-${Math.random().toString(36).slice(2, 10)}${(idCounter++).toString(36)}`;
}

let messageCounter = 0;
export const newMessageId = () => `msg-${(messageCounter++).toString(36)}`;

/** Forgets everything (tests). */
export function resetChatStore(): void {
  for (const r of runtimes.values()) {
    r.aborted = true;
    r.controller?.abort();
  }
  sessions.clear();
  runtimes.clear();
  hosts.clear();
  changed();
}
