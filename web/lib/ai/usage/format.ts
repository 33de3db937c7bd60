// The usage views' formatters: remaining share, warning level, time to reset, age of the data,
// plan and window labels.

export type UsageLevel = "--ok" | "--warn" | "--danger";

/** 100 − round(used percent), kept within 0..100; null without a share. */
export function remainingShare(utilization: number | null | undefined): number | null {
  if (typeof utilization !== "number" || !Number.isFinite(utilization)) return null;
  return Math.min(100, Math.max(0, 100 - Math.round(utilization)));
}

export function usageLevel(share: number | null | undefined): UsageLevel {
  if (share == null) return "--ok";
  if (share <= 10) return "--danger";
  if (share <= 30) return "--warn";
  return "--ok";
}

/** Whole minutes until `resetsAt` (seconds since the epoch, or a date text); null when unknown or not ahead. */
export function minutesToReset(resetsAt: number | string | null | undefined, now: number): number | null {
  let at: number;
  if (typeof resetsAt === "number") at = resetsAt * 1000;
  else if (typeof resetsAt === "string" && resetsAt.trim() !== "") at = Date.parse(resetsAt);
  else return null;
  if (!Number.isFinite(at) || at <= now) return null;
  return Math.floor((at - now) / 60_000);
}

/** 3d, 1h 30m, 2h, 7m (at least 1m); null when the reset is unknown or past. */
export function timeToReset(resetsAt: number | string | null | undefined, now: number): string | null {
  const mins = minutesToReset(resetsAt, now);
  if (mins == null) return null;
  if (mins >= 1440) return `${Math.floor(mins / 1440)}d`;
  if (mins >= 60) {
    const m = mins % 60;
    return m ? `${Math.floor(mins / 60)}h ${m}m` : `${Math.floor(mins / 60)}h`;
  }
  return `${Math.max(1, mins)}m`;
}

/** The chip's form: 2d5h, 2d, 1h30m, 1h, 7m. */
export function compactTimeToReset(resetsAt: number | string | null | undefined, now: number): string | null {
  const mins = minutesToReset(resetsAt, now);
  if (mins == null) return null;
  if (mins >= 1440) {
    const h = Math.floor((mins % 1440) / 60);
    return `${Math.floor(mins / 1440)}d${h ? `${h}h` : ""}`;
  }
  if (mins >= 60) {
    const m = mins % 60;
    return `${Math.floor(mins / 60)}h${m ? `${m}m` : ""}`;
  }
  return `${Math.max(1, mins)}m`;
}

/** The data's age: null under a minute ("Updated just now"), else 5m, 3h, 2d. */
export function dataAge(fetchedAt: number, now: number): string | null {
  const ms = now - fetchedAt;
  if (!(ms >= 60_000)) return null;
  if (ms < 3_600_000) return `${Math.floor(ms / 60_000)}m`;
  if (ms < 86_400_000) return `${Math.floor(ms / 3_600_000)}h`;
  return `${Math.floor(ms / 86_400_000)}d`;
}

export function planLabel(plan: string | null | undefined): string | null {
  if (plan == null || plan === "") return null;
  if (plan === "max") return "Max";
  if (plan === "pro") return "Pro";
  return plan;
}

/** A Codex window's length as a label: 7d, 5h, 45m; null when unknown (the caller says "Primary" or "Secondary"). */
export function windowLabel(windowMinutes: number | null | undefined): string | null {
  if (typeof windowMinutes !== "number" || !Number.isFinite(windowMinutes)) return null;
  if (windowMinutes > 0 && windowMinutes % 1440 === 0) return `${windowMinutes / 1440}d`;
  if (windowMinutes > 0 && windowMinutes % 60 === 0) return `${windowMinutes / 60}h`;
  return `${windowMinutes}m`;
}
