// Failed pushes of `.orvane` files: their retries, and the files whose pushes keep failing. A
// synchroniser's retry lists its file after the third failed push in a row and takes it off when
// a push succeeds or the synchronisation stops; the status bar shows one notice while any file is
// listed. Listing a listed file again changes nothing, so the notice appears once per run of
// failures, however many retries follow.
import { useSyncExternalStore } from "react";

/** The failed pushes in a row after which a file is listed. */
export const PUSH_FAILURES_BEFORE_NOTICE = 3;
/** The wait before retrying a failed push: 2 s, doubled after each further failure, at most 60 s. */
export const PUSH_RETRY_FIRST_MS = 2_000;
export const PUSH_RETRY_MAX_MS = 60_000;

/** The wait before the retry that follows the given number of failed pushes in a row. */
export function pushRetryDelay(failures: number): number {
  return Math.min(PUSH_RETRY_MAX_MS, PUSH_RETRY_FIRST_MS * 2 ** Math.max(0, failures - 1));
}

export interface FailingPush {
  root: string;
  relPath: string;
}

let failing: readonly FailingPush[] = [];
const listeners = new Set<() => void>();

function changed(next: readonly FailingPush[]): void {
  failing = next;
  for (const l of [...listeners]) l();
}

const same = (a: FailingPush, root: string, relPath: string) => a.root === root && a.relPath === relPath;

/** Lists the file (no change when it is listed already). */
export function reportFailingPush(root: string, relPath: string): void {
  if (failing.some((f) => same(f, root, relPath))) return;
  changed([...failing, { root, relPath }]);
}

/** Takes the file off the list (no change when it is not listed). */
export function clearFailingPush(root: string, relPath: string): void {
  if (!failing.some((f) => same(f, root, relPath))) return;
  changed(failing.filter((f) => !same(f, root, relPath)));
}

/** The files whose pushes keep failing, in the order they were reported. */
export function failingPushes(): readonly FailingPush[] {
  return failing;
}

export function subscribeFailingPushes(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The list, re-rendering the caller when it changes. */
export function useFailingPushes(): readonly FailingPush[] {
  return useSyncExternalStore(subscribeFailingPushes, failingPushes, failingPushes);
}

export interface PushRetry {
  /** A push starts: it takes the place of a pending retry. */
  starting(): void;
  /** A push ended: written (or needing no write), or its write failed and it is retried. */
  settle(written: boolean): void;
  /** The synchronisation stops: no more retries, and the file is off the list. */
  stop(): void;
}

/** The retries of one file's pushes; `push` queues a push. */
export function pushRetry(root: string, relPath: string, push: () => void): PushRetry {
  let failures = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const cancel = () => {
    if (timer != null) clearTimeout(timer);
    timer = null;
  };
  return {
    starting: cancel,
    settle(written) {
      if (stopped) return;
      cancel();
      if (written) {
        failures = 0;
        clearFailingPush(root, relPath);
        return;
      }
      failures++;
      if (failures >= PUSH_FAILURES_BEFORE_NOTICE) reportFailingPush(root, relPath);
      timer = setTimeout(() => {
        timer = null;
        if (!stopped) push();
      }, pushRetryDelay(failures));
    },
    stop() {
      stopped = true;
      cancel();
      clearFailingPush(root, relPath);
    },
  };
}
