// When the change advisor runs: it follows the pending lists of the workspace's folders, and when
// their content differs from what the last run took it waits max(45 s, 300 s − time since the last
// run), a later change of the content starting the wait again; then, unless a run is going on, it
// takes the pending items of every folder (an item repeated in several lists once), clears the
// lists and starts one run. The run flag, the last run's time and what it took live in memory.
import { jsonStorage, STORE_EVENTS } from "@/lib/client";
import { PENDING_CHANGES_PREFIX, pendingChangeKey, readPendingChanges, type PendingChange } from "@/lib/workspace";

export const ADVISOR_MIN_WAIT_MS = 45_000;
export const ADVISOR_RUN_GAP_MS = 300_000;
/** Local storage: {"minWaitMs", "gapMs"} in place of the two delays, read only when present (tests of the whole application). */
export const ADVISOR_DELAYS_KEY = "orvane:advisor-delays";
const LEAST_DELAY_MS = 1_000;

export type AdvisorRun = (changes: PendingChange[]) => Promise<void>;

export interface AdvisorDelays {
  minWaitMs: number;
  gapMs: number;
}

/** The delays of the override key when it holds any, each at least 1 s; the defaults otherwise. */
export function advisorDelays(): AdvisorDelays {
  const v = jsonStorage.get<Record<string, unknown>>(ADVISOR_DELAYS_KEY);
  const pick = (x: unknown, fallback: number) => (typeof x === "number" && Number.isFinite(x) ? Math.max(LEAST_DELAY_MS, x) : fallback);
  const o = v && typeof v === "object" ? v : {};
  return { minWaitMs: pick(o.minWaitMs, ADVISOR_MIN_WAIT_MS), gapMs: pick(o.gapMs, ADVISOR_RUN_GAP_MS) };
}

/** The pending items of every root in order, an item repeated across lists (same root and key) once. */
export function collectPending(roots: readonly string[]): PendingChange[] {
  const seen = new Set<string>();
  const out: PendingChange[] = [];
  for (const root of new Set(roots)) {
    for (const item of readPendingChanges(root)) {
      const key = `${item.root}\n${pendingChangeKey(item)}`;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(item);
    }
  }
  return out;
}

function clearPending(roots: readonly string[]): void {
  for (const root of new Set(roots)) {
    try {
      localStorage.removeItem(PENDING_CHANGES_PREFIX + root);
    } catch {
      // a storage that refuses keeps the list; the next check sees it unchanged
    }
  }
}

export interface ScheduleOptions {
  /** The folder roots of the workspace (the main root among them). */
  roots(): string[];
  /** Whether the advisor is switched on. */
  enabled(): boolean;
  /** The run, when one is provided; without it the pending lists are left as they are. */
  run(): AdvisorRun | null;
  /** The two delays, read when a wait starts (the defaults without it). */
  delays?(): AdvisorDelays;
  now?(): number;
  /** Calls back when a pending list changed; "orvane:pending-changes" by default. */
  subscribe?(callback: () => void): () => void;
}

export interface AdvisorSchedule {
  /** Looks at the lists again (after the folders or the switch changed). */
  check(): void;
  stop(): void;
  running(): boolean;
}

const onPendingEvent = (callback: () => void): (() => void) => {
  window.addEventListener(STORE_EVENTS.pendingChanges, callback);
  return () => window.removeEventListener(STORE_EVENTS.pendingChanges, callback);
};

/** Starts following the pending lists; the initial read counts as a change. */
export function startAdvisorSchedule(opts: ScheduleOptions): AdvisorSchedule {
  const now = opts.now ?? Date.now;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let armedFor: string | null = null;
  let busy = false;
  let stopped = false;
  let lastRunAt: number | null = null;
  let lastTaken: string | null = null;

  const disarm = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    armedFor = null;
  };

  const fire = () => {
    timer = null;
    armedFor = null;
    if (stopped || busy || !opts.enabled()) return;
    const run = opts.run();
    if (!run) return;
    const roots = opts.roots();
    const changes = collectPending(roots);
    if (changes.length === 0) return;
    lastTaken = JSON.stringify(changes);
    lastRunAt = now();
    clearPending(roots);
    busy = true;
    void Promise.resolve()
      .then(() => run(changes))
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        if (!stopped) check();
      });
  };

  function check(): void {
    if (stopped) return;
    if (!opts.enabled()) {
      disarm();
      return;
    }
    const changes = collectPending(opts.roots());
    const signature = JSON.stringify(changes);
    if (changes.length === 0 || signature === lastTaken) {
      disarm();
      return;
    }
    if (busy || signature === armedFor) return;
    disarm();
    const { minWaitMs, gapMs } = (opts.delays ?? advisorDelays)();
    const wait = lastRunAt === null ? minWaitMs : Math.max(minWaitMs, gapMs - (now() - lastRunAt));
    armedFor = signature;
    timer = setTimeout(fire, wait);
  }

  // a recording after a run is a change of its own, even of the items that run took
  const offPending = (opts.subscribe ?? onPendingEvent)(() => {
    lastTaken = null;
    check();
  });
  check();
  return {
    check,
    stop() {
      stopped = true;
      disarm();
      offPending();
    },
    running: () => busy,
  };
}
