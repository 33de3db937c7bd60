// The background runner of hub tasks. The task pipeline provides it; the hub's task card, the
// goal runner and the status bar reach it here, so none of them imports the pipeline.
import { useSyncExternalStore } from "react";
import type { AgentTask } from "./tasks";

export interface TaskRunner {
  /** Ids of the tasks running in this window. */
  running(): ReadonlySet<string>;
  /** Called whenever the running set changes. */
  subscribe(listener: () => void): () => void;
  /** Why the task cannot be run now (shown to the user), or null when it can. */
  refusal(root: string, task: AgentTask): string | null;
  /** Runs the task in the background; resolves when the run has ended. */
  run(root: string, task: AgentTask): Promise<void>;
}

const NOTHING: ReadonlySet<string> = new Set();
let provided: TaskRunner | null = null;
let unhook: (() => void) | null = null;
const watchers = new Set<() => void>();

function notify(): void {
  for (const watcher of [...watchers]) watcher();
}

/** Installs the runner (the desktop's task pipeline); null takes it away again. */
export function provideTaskRunner(runner: TaskRunner | null): void {
  unhook?.();
  provided = runner;
  unhook = runner ? runner.subscribe(notify) : null;
  notify();
}

export function taskRunner(): TaskRunner | null {
  return provided;
}

function subscribe(listener: () => void): () => void {
  watchers.add(listener);
  return () => watchers.delete(listener);
}

/** The runner (null where none is provided, as in the browser) and its running set. */
export function useTaskRunner(): { runner: TaskRunner | null; running: ReadonlySet<string> } {
  const runner = useSyncExternalStore(subscribe, () => provided, () => null);
  const running = useSyncExternalStore(
    subscribe,
    () => provided?.running() ?? NOTHING,
    () => NOTHING,
  );
  return { runner, running };
}
