// The CLI agent's conversation of each Discord user in a channel, kept per workspace in this
// device's storage: "{channelId}:{authorId}" → the agent's session id, the last 200 entries.
import { jsonStorage, writeTolerant } from "@/lib/client";

export const SESSIONS_MAX = 200;
export const sessionsKey = (root: string) => `orvane:discord-agent-sessions:${root}`;
export const sessionKey = (channelId: string, authorId: string) => `${channelId}:${authorId}`;

/** The stored sessions; anything unreadable reads as none. */
export function readSessions(root: string): Record<string, string> {
  const raw = jsonStorage.get<unknown>(sessionsKey(root));
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return {};
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(raw as Record<string, unknown>)) if (typeof v === "string" && v !== "") out[k] = v;
  return out;
}

function writeSessions(root: string, sessions: Record<string, string>): void {
  const entries = Object.entries(sessions).slice(-SESSIONS_MAX);
  writeTolerant(sessionsKey(root), JSON.stringify(Object.fromEntries(entries)));
}

export function sessionOf(root: string, key: string): string | undefined {
  return readSessions(root)[key];
}

/** Keeps a session id under its key (a key already stored keeps its place). */
export function storeSession(root: string, key: string, sessionId: string): void {
  if (!sessionId) return;
  const sessions = readSessions(root);
  if (sessions[key] === sessionId) return;
  sessions[key] = sessionId;
  writeSessions(root, sessions);
}

export function deleteSession(root: string, key: string): void {
  const sessions = readSessions(root);
  if (!(key in sessions)) return;
  delete sessions[key];
  writeSessions(root, sessions);
}
