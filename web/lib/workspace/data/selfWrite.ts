// The self-write marker: when the page last wrote to a workspace itself. Change events that
// arrive shortly after are most likely the echo of that write.

/** A change that arrives less than this long after the marker falls within the self-write window. */
export const SELF_WRITE_WINDOW_MS = 2_000;

let marker = 0;

/** Records an own write, now (or at `at`). */
export function markSelfWrite(at: number = Date.now()): void {
  marker = at;
}

/** The time of the most recent own write (0 before any). */
export function lastSelfWrite(): number {
  return marker;
}

/** Whether a change arriving at `now` falls within the self-write window. */
export function withinSelfWriteWindow(now: number = Date.now()): boolean {
  return now - marker < SELF_WRITE_WINDOW_MS;
}

/** When the current self-write window ends. */
export function selfWriteWindowEnd(): number {
  return marker + SELF_WRITE_WINDOW_MS;
}

// Runs of own writes (link maintenance saving many notes): while one runs, the look for outside
// changes waits for its end, so that the echoes of its saves do not refresh the listings mid-way.
let runs = 0;
const afterRuns = new Set<() => void>();

/** Starts a run of own writes; answers the function that ends it (once), marking the own write then. */
export function beginOwnWrites(): () => void {
  runs++;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    markSelfWrite();
    if (--runs > 0) return;
    for (const callback of [...afterRuns]) {
      afterRuns.delete(callback);
      callback();
    }
  };
}

/** Whether a run of own writes is going on. */
export function ownWritesRunning(): boolean {
  return runs > 0;
}

/** Calls `callback` once no run of own writes is going on (at once when none is); answers the function that cancels it. */
export function afterOwnWrites(callback: () => void): () => void {
  if (runs === 0) {
    callback();
    return () => {};
  }
  afterRuns.add(callback);
  return () => void afterRuns.delete(callback);
}
