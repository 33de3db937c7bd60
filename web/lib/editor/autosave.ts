// The editor's debounced save: a change restarts the timer; flush saves at once; a save with
// nothing pending is a no-op unless asked for. A change stays pending until a save of it
// succeeds: a save that fails is tried again after 1, 2, 4 … up to 30 seconds (at once through
// `retry`), and a change made while a save is under way is saved after it. Saves never overlap.

export interface Autosave {
  /** A change happened: restart the timer. */
  touch(): void;
  /** Cancels the timer and saves now; the promise of that save (it never rejects). */
  flush(): Promise<void>;
  /** Saves now only when a change is pending (for unmounting and leaving the page). */
  flushPending(): Promise<void>;
  /** After a failed save: tries again now rather than at the next step of the back-off. */
  retry(): Promise<void>;
  /** Forgets the pending change without saving (and any failure with it). */
  cancel(): void;
  /** No more timers: what a save under way answers is still recorded, but nothing is tried again. */
  dispose(): void;
  pending(): boolean;
  /** The last save's rejection while its change is still pending, else null. */
  failure(): unknown;
}

export interface AutosaveHooks {
  /** A save ended: `error` null when it succeeded (and nothing is pending any more when `pending` is false). */
  settled?(error: unknown, pending: boolean): void;
  /** The wait before the n-th retry (n from 1). */
  retryDelayMs?(attempt: number): number;
}

/** 1 s, 2 s, 4 s … doubling up to 30 s. */
export function backoffMs(attempt: number): number {
  return Math.min(30_000, 1000 * 2 ** Math.max(0, attempt - 1));
}

export function createAutosave(save: () => void | Promise<void>, delayMs: number, hooks: AutosaveHooks = {}): Autosave {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let dirty = false;
  // Every change and every cancel counts: a save settles the change only when nothing came after it.
  let generation = 0;
  let epoch = 0;
  let failed: unknown = null;
  let attempts = 0;
  let running: Promise<void> | null = null;
  let disposed = false;
  const delay = hooks.retryDelayMs ?? backoffMs;

  const clear = () => {
    if (timer != null) clearTimeout(timer);
    if (retryTimer != null) clearTimeout(retryTimer);
    timer = null;
    retryTimer = null;
  };

  const run = (force: boolean): Promise<void> => {
    clear();
    // one save at a time: what changed meanwhile is saved once the one under way has ended
    if (running) return running.then(() => (dirty ? run(false) : undefined));
    if (!dirty && !force) return Promise.resolve();
    const gen = generation;
    const mine = epoch;
    let result: Promise<void>;
    try {
      result = Promise.resolve(save());
    } catch (e) {
      result = Promise.reject(e);
    }
    const done = result.then(
      () => {
        running = null;
        if (mine !== epoch) return;
        if (gen === generation) dirty = false;
        failed = null;
        attempts = 0;
        hooks.settled?.(null, dirty);
      },
      (error: unknown) => {
        running = null;
        if (mine !== epoch) return;
        // the change is still not on disk: it stays pending, and the save is tried again
        dirty = true;
        failed = error ?? new Error("save failed");
        attempts += 1;
        if (!disposed && timer == null) retryTimer = setTimeout(() => void run(false), delay(attempts));
        hooks.settled?.(failed, true);
      },
    );
    running = done;
    return done;
  };

  return {
    touch() {
      dirty = true;
      generation += 1;
      clear();
      if (!disposed) timer = setTimeout(() => void run(false), delayMs);
    },
    flush: () => run(true),
    flushPending: () => run(false),
    retry: () => (failed != null && dirty ? run(false) : Promise.resolve()),
    cancel() {
      dirty = false;
      failed = null;
      attempts = 0;
      generation += 1;
      epoch += 1;
      clear();
    },
    dispose() {
      disposed = true;
      clear();
    },
    pending: () => dirty,
    failure: () => (dirty ? failed : null),
  };
}

/** The back end's own text of a failed save (without the bridge's status prefix). */
export function saveErrorText(error: unknown): string {
  let text: string;
  if (error instanceof Error) text = error.message;
  else if (typeof error === "string") text = error;
  else if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") text = (error as { message: string }).message;
  else text = String(error);
  return text.replace(/^bridge \d+: /, "").trim() || text;
}
