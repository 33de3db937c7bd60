// The goal orchestrator of this window: the AI services put it together with its host and
// provide it here; the hub's screens reach it through `goalHub()` and `useGoalHub()`.
import { useSyncExternalStore } from "react";

import type { GoalHub } from "./orchestrator";

let provided: GoalHub | null = null;
let unhook: (() => void) | null = null;
const watchers = new Set<() => void>();
let version = 0;
const notify = () => {
  version++;
  [...watchers].forEach((w) => w());
};

export function provideGoalHub(hub: GoalHub | null): void {
  unhook?.();
  provided = hub;
  unhook = hub ? hub.subscribe(notify) : null;
  notify();
}

export const goalHub = (): GoalHub | null => provided;

function subscribe(listener: () => void): () => void {
  watchers.add(listener);
  return () => watchers.delete(listener);
}

/** The orchestrator (null where none is provided) and a number that changes with its flags. */
export function useGoalHub(): { hub: GoalHub | null; version: number } {
  const hub = useSyncExternalStore(subscribe, () => provided, () => null);
  const v = useSyncExternalStore(subscribe, () => version, () => 0);
  return { hub, version: v };
}
