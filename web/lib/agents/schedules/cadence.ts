// A schedule's cadence: its five forms, read and checked from what a file holds, its label (shown,
// and given to runs as the occasion) and the next run after a time.
import { isObject } from "../codec";
import { nextCronRun, parseCron } from "./cron";

export type Cadence =
  | { kind: "interval"; everyMinutes: number }
  | { kind: "daily"; time: string }
  | { kind: "weekly"; days: number[]; time: string }
  | { kind: "once"; atMs: number }
  | { kind: "cron"; expr: string };

export const CADENCE_KINDS = ["interval", "daily", "weekly", "once", "cron"] as const;

const TIME = /^(\d{1,2}):(\d{2})$/;

/** Hour and minute of "H:MM" or "HH:MM" (hour 0-23, minute 0-59); null otherwise. */
export function parseTime(time: unknown): [number, number] | null {
  if (typeof time !== "string") return null;
  const m = TIME.exec(time);
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h <= 23 && min <= 59 ? [h, min] : null;
}

/** The cadence a value holds, checked and normalised; null when it is not a valid one. */
export function coerceCadence(v: unknown): Cadence | null {
  if (!isObject(v)) return null;
  switch (v.kind) {
    case "interval": {
      const n = v.everyMinutes;
      return typeof n === "number" && Number.isFinite(n) && n >= 1 ? { kind: "interval", everyMinutes: Math.floor(n) } : null;
    }
    case "daily":
      return parseTime(v.time) ? { kind: "daily", time: v.time as string } : null;
    case "weekly": {
      if (!parseTime(v.time) || !Array.isArray(v.days)) return null;
      if (!v.days.every((d) => Number.isInteger(d) && d >= 0 && d <= 6)) return null;
      const days = [...new Set(v.days as number[])];
      return days.length > 0 ? { kind: "weekly", days, time: v.time as string } : null;
    }
    case "once":
      return typeof v.atMs === "number" && Number.isFinite(v.atMs) ? { kind: "once", atMs: v.atMs } : null;
    case "cron": {
      const expr = typeof v.expr === "string" ? v.expr.trim() : "";
      return expr && parseCron(expr) ? { kind: "cron", expr } : null;
    }
    default:
      return null;
  }
}

const DAY_NAMES = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const pad = (n: number) => String(n).padStart(2, "0");

export function cadenceLabel(c: Cadence): string {
  switch (c.kind) {
    case "interval":
      return c.everyMinutes % 60 === 0 ? `every ${c.everyMinutes / 60}h` : `every ${c.everyMinutes}m`;
    case "daily":
      return `daily ${c.time}`;
    case "weekly":
      return `weekly ${[...c.days]
        .sort((a, b) => a - b)
        .map((d) => DAY_NAMES[d])
        .join(",")} ${c.time}`;
    case "once": {
      const d = new Date(c.atMs);
      return `once ${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}`;
    }
    case "cron":
      return `cron ${c.expr}`;
  }
}

function atLocalTime(t: number, dayOffset: number, h: number, m: number): Date {
  const d = new Date(t);
  d.setDate(d.getDate() + dayOffset);
  d.setHours(h, m, 0, 0);
  return d;
}

/** The next run after `t` (ms), or null when the cadence has none. */
export function nextRunAfter(c: Cadence, t: number): number | null {
  switch (c.kind) {
    case "interval":
      return t + 60_000 * Math.max(1, Math.floor(c.everyMinutes));
    case "daily": {
      const hm = parseTime(c.time);
      if (!hm) return null;
      const today = atLocalTime(t, 0, hm[0], hm[1]).getTime();
      return today > t ? today : atLocalTime(t, 1, hm[0], hm[1]).getTime();
    }
    case "weekly": {
      const hm = parseTime(c.time);
      if (!hm) return null;
      for (let off = 0; off <= 7; off++) {
        const d = atLocalTime(t, off, hm[0], hm[1]);
        if (c.days.includes(d.getDay()) && d.getTime() > t) return d.getTime();
      }
      return null;
    }
    case "once":
      return c.atMs > t ? c.atMs : null;
    case "cron": {
      const cron = parseCron(c.expr);
      return cron ? nextCronRun(cron, t) : null;
    }
  }
}
