// The gateway's turns going now, for the status bar: running first, then newest first. An ended
// turn stays "leaving" for a second before it goes.
import { useSyncExternalStore } from "react";

export const TURN_LABEL = "Discord Gateway";
export const LEAVE_MS = 1_000;

export interface GatewayTurn {
  key: string;
  root: string;
  label: string;
  phase: "running" | "leaving";
  startedAt: number;
}

let turns: readonly GatewayTurn[] = [];
const listeners = new Set<() => void>();

function set(next: GatewayTurn[]): void {
  turns = next.sort((a, b) => (a.phase === b.phase ? b.startedAt - a.startedAt : a.phase === "running" ? -1 : 1));
  for (const l of [...listeners]) l();
}

export const turnKey = (channelId: string, messageId: string) => `discord:${channelId}:${messageId}`;

export function activeTurns(): readonly GatewayTurn[] {
  return turns;
}

export function subscribeTurns(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function beginTurn(key: string, root: string, now = Date.now()): void {
  set([...turns.filter((t) => t.key !== key), { key, root, label: TURN_LABEL, phase: "running", startedAt: now }]);
}

/** Marks a turn leaving and removes it a second later, when it is still leaving. */
export function endTurn(key: string): void {
  if (!turns.some((t) => t.key === key)) return;
  set(turns.map((t) => (t.key === key ? { ...t, phase: "leaving" as const } : t)));
  setTimeout(() => {
    if (turns.some((t) => t.key === key && t.phase === "leaving")) set(turns.filter((t) => t.key !== key));
  }, LEAVE_MS);
}

/** The active gateway turns; re-renders on every change. */
export function useGatewayTurns(): readonly GatewayTurn[] {
  return useSyncExternalStore(subscribeTurns, activeTurns, activeTurns);
}
