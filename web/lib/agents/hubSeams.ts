// What the agent hub shows but other parts of the application provide: the task run logs of the
// background runs, and the inbox (its panel and the number of pending suggestions); the chat
// column comes through `hubChat.ts`. Each is installed once by its provider; until then the hub goes without.
import { type ComponentType, useEffect, useState, useSyncExternalStore } from "react";

import type { RecommendInput } from "./master";

function slot<T>() {
  let value: T | null = null;
  const watchers = new Set<() => void>();
  const notify = () => [...watchers].forEach((w) => w());
  const subscribe = (l: () => void) => {
    watchers.add(l);
    return () => void watchers.delete(l);
  };
  return {
    provide(next: T | null): () => void {
      value = next;
      notify();
      return () => {
        if (value !== next) return;
        value = null;
        notify();
      };
    },
    get: () => value,
    use: (): T | null => useSyncExternalStore(subscribe, () => value, () => null),
  };
}

// ---- the task run logs ----

export type HubRunStatus = "running" | "done" | "failed";

export interface HubRunEvent {
  ts: number;
  type: "assistant" | "tool" | "error" | "status";
  text: string;
  detail?: string;
}

export interface HubRunLog {
  taskId: string;
  taskTitle: string;
  status: HubRunStatus;
  startedAt: number;
  endedAt?: number;
  provider?: string;
  agentName?: string;
  taskDetail?: string;
  events: readonly HubRunEvent[];
  /** The code task's execution phase, when it has one. */
  phase?: string;
  /** Paths the run worked in (its worktree). */
  paths?: readonly string[];
  /** The pull request a code task opened. */
  prUrl?: string;
}

export interface HubRunLogSource {
  /** The logs of a workspace, newest first. */
  read(root: string): readonly HubRunLog[];
  /** Called whenever the logs of `root` may have changed. */
  subscribe(root: string, listener: () => void): () => void;
  remove(root: string, taskId: string): void;
  clear(root: string): void;
}

const runLogSlot = slot<HubRunLogSource>();
export const provideHubRunLogs = (source: HubRunLogSource | null) => runLogSlot.provide(source);
export const useHubRunLogSource = runLogSlot.use;

/** The run logs of a workspace (empty while no source is installed). */
export function useHubRunLogs(root: string): readonly HubRunLog[] {
  const source = runLogSlot.use();
  const [logs, setLogs] = useState<readonly HubRunLog[]>(() => source?.read(root) ?? []);
  useEffect(() => {
    if (!source) {
      setLogs([]);
      return;
    }
    const reread = () => setLogs(source.read(root));
    reread();
    return source.subscribe(root, reread);
  }, [source, root]);
  return logs;
}

// ---- the inbox ----

export interface HubInboxPanelProps {
  root: string;
  /** Shown inside the hub (titled "AI Advising") rather than on its own. */
  embedded: boolean;
}

export interface HubInbox {
  Panel: ComponentType<HubInboxPanelProps>;
  pendingCount(root: string): number;
  subscribe(root: string, listener: () => void): () => void;
}

const inboxSlot = slot<HubInbox>();
export const provideHubInbox = (inbox: HubInbox | null) => inboxSlot.provide(inbox);
export const useHubInbox = inboxSlot.use;

/** The number of pending inbox suggestions of a workspace (0 without an inbox). */
export function usePendingSuggestions(root: string): number {
  const inbox = inboxSlot.use();
  const [count, setCount] = useState(() => inbox?.pendingCount(root) ?? 0);
  useEffect(() => {
    if (!inbox) {
      setCount(0);
      return;
    }
    const reread = () => setCount(inbox.pendingCount(root));
    reread();
    return inbox.subscribe(root, reread);
  }, [inbox, root]);
  return count;
}

// ---- the AI profiles ----

export interface HubProfile {
  id: string;
  name: string;
}

/** A React hook answering the workspace's AI profiles (installed before the window first renders). */
export type UseHubProfiles = (root: string) => readonly HubProfile[];

const NO_PROFILES: readonly HubProfile[] = [];
const noProfiles: UseHubProfiles = () => NO_PROFILES;
const profileSlot = slot<UseHubProfiles>();
export const provideHubProfiles = (use: UseHubProfiles | null) => profileSlot.provide(use);

/** The AI profiles a task or agent may be given. */
export function useHubProfiles(root: string): readonly HubProfile[] {
  const use = profileSlot.get() ?? noProfiles;
  return use(root);
}

// ---- what the window gives the hub's AI actions ----

export interface HubHost {
  /** The input of a recommendation for the workspace (its chosen profile, name and note titles). */
  recommendInput(root: string): Promise<RecommendInput>;
  /** Opens the AI settings (a recommendation without a usable profile). */
  openSettings(): void;
}

const hostSlot = slot<HubHost>();
export const provideHubHost = (host: HubHost | null) => hostSlot.provide(host);
export const hubHost = hostSlot.get;
