// The loop that keeps one of the hub's own `.orvane` files in step with its local store: a pull
// now and on focus (at most every 30 s), a push the given delay after the last local change and
// whenever a step asks for one, pushes one at a time in order, nothing after `stop`. What a pull
// and a push do (reading, merging, the stamp) stays with the store.
import { subscribeStoreChange } from "@/lib/client";
import { FOCUS_PULL_INTERVAL_MS } from "@/lib/workspace";

export interface FileSync {
  /** Settles once the first pull, started with the sync, has ended. */
  ready: Promise<void>;
  pull(): Promise<void>;
  push(): Promise<void>;
  stop(): void;
}

export interface FileSyncSteps {
  /** Writes the local store to the file unless `stopped()` has become true. */
  push(stopped: () => boolean): Promise<void>;
  /** Reads the file into the local store; `push` writes a merge back. */
  pull(stopped: () => boolean, push: () => Promise<void>): Promise<void>;
}

export const NO_FILE_SYNC: FileSync = { ready: Promise.resolve(), pull: async () => {}, push: async () => {}, stop: () => {} };

export function runFileSync(changedEvent: string, root: string, pushDelayMs: number, steps: FileSyncSteps): FileSync {
  let stopped = false;
  let lastPull = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pushing: Promise<void> = Promise.resolve();
  const isStopped = () => stopped;

  const push = (): Promise<void> => (pushing = pushing.then(() => steps.push(isStopped).catch(() => {})));
  const pull = (): Promise<void> => {
    lastPull = Date.now();
    return steps.pull(isStopped, push).catch(() => {});
  };
  const onChanged = () => {
    if (timer != null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (!stopped) void push();
    }, pushDelayMs);
  };
  const onFocus = () => {
    if (!stopped && Date.now() - lastPull >= FOCUS_PULL_INTERVAL_MS) void pull();
  };
  const unsubscribe = subscribeStoreChange(changedEvent, root, onChanged);
  window.addEventListener("focus", onFocus);
  const ready = pull();
  return {
    ready,
    pull,
    push,
    stop() {
      if (stopped) return;
      stopped = true;
      if (timer != null) clearTimeout(timer);
      unsubscribe();
      window.removeEventListener("focus", onFocus);
    },
  };
}
