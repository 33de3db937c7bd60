import { listenScoped } from "@/lib/client";

export const SCHEDULE_TICK_EVENT = "schedule://tick";
export const FIRST_TICK_MS = 5_000;
export const TICK_EVERY_MS = 60_000;

/**
 * Drives the agent scheduler: `tick` runs 5 s after the start, then every 60 s, and on every
 * "schedule://tick" event of the desktop. Returns the function that stops all three.
 */
export function startScheduleTick(tick: () => void): () => void {
  let stopped = false;
  const run = () => {
    if (stopped) return;
    try {
      tick();
    } catch {
      // one failed tick does not stop the next
    }
  };
  let interval: ReturnType<typeof setInterval> | undefined;
  const first = setTimeout(() => {
    run();
    interval = setInterval(run, TICK_EVERY_MS);
  }, FIRST_TICK_MS);
  const unlisten = listenScoped(SCHEDULE_TICK_EVENT, run);
  return () => {
    stopped = true;
    clearTimeout(first);
    clearInterval(interval);
    unlisten();
  };
}
