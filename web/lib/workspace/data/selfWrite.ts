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
