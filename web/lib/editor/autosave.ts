// The editor's debounced save: a change restarts the timer; flush saves at once; a save with
// nothing pending is a no-op
// unless asked for.

export interface Autosave {
  /** A change happened: restart the timer. */
  touch(): void;
  /** Cancels the timer and saves now; the promise of that save. */
  flush(): Promise<void>;
  /** Saves now only when a change is pending (for unmounting and leaving the page). */
  flushPending(): Promise<void>;
  /** Forgets the pending change without saving. */
  cancel(): void;
  pending(): boolean;
}

export function createAutosave(save: () => void | Promise<void>, delayMs: number): Autosave {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let dirty = false;
  const clear = () => {
    if (timer != null) clearTimeout(timer);
    timer = null;
  };
  const run = (force: boolean): Promise<void> => {
    clear();
    if (!dirty && !force) return Promise.resolve();
    dirty = false;
    try {
      return Promise.resolve(save()).catch(() => undefined);
    } catch {
      return Promise.resolve();
    }
  };
  return {
    touch() {
      dirty = true;
      clear();
      timer = setTimeout(() => void run(false), delayMs);
    },
    flush: () => run(true),
    flushPending: () => run(false),
    cancel() {
      dirty = false;
      clear();
    },
    pending: () => dirty,
  };
}
