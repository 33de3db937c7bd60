// The `.orvane` files whose pushes keep failing. A synchroniser reports a file here after the
// third failed push in a row and clears it when a push succeeds or it stops; the status bar shows
// one notice while any file is listed. Reporting a listed file again changes nothing, so the
// notice appears once per run of failures, however many retries follow.
import { useSyncExternalStore } from "react";

/** The failed pushes in a row after which a file is reported. */
export const PUSH_FAILURES_BEFORE_NOTICE = 3;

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
