// What the hub's Skills and Scheduled sections ask of the unattended runs, which live outside the
// hub's records: running a schedule now, whether one runs in this window, and a skill made with
// AI. The automation installs it once; until then the sections offer neither.
import { useSyncExternalStore } from "react";

import type { Skill } from "./skills";

export interface HubAutomation {
  /** Runs a schedule at once (desktop only); resolves once its result is recorded. */
  runScheduleNow(root: string, id: string): Promise<boolean>;
  isScheduleRunning(root: string, id: string): boolean;
  /** Generates a skill from a request and adds it; null (after a notice) when nothing usable came back. */
  createSkill(root: string, request: string): Promise<Skill | null>;
}

let value: HubAutomation | null = null;
const watchers = new Set<() => void>();
const subscribe = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};

export function provideHubAutomation(next: HubAutomation | null): () => void {
  value = next;
  [...watchers].forEach((w) => w());
  return () => {
    if (value !== next) return;
    value = null;
    [...watchers].forEach((w) => w());
  };
}

export const hubAutomation = (): HubAutomation | null => value;
export const useHubAutomation = (): HubAutomation | null => useSyncExternalStore(subscribe, hubAutomation, () => null);
