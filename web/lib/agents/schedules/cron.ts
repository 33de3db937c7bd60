// Five-field cron expressions: minute, hour, day of month, month, day of week (0-7, 7 is Sunday).
// A field is a comma list of "*", "a" or "a-b", each optionally "/step"; the day fields follow
// cron's rule: when neither is "*", either may match.

export interface Cron {
  minute: Uint8Array;
  hour: Uint8Array;
  dayOfMonth: Uint8Array;
  month: Uint8Array;
  dayOfWeek: Uint8Array;
  dayOfMonthStar: boolean;
  dayOfWeekStar: boolean;
}

const FIELD_RANGES: ReadonlyArray<readonly [number, number]> = [
  [0, 59],
  [0, 23],
  [1, 31],
  [1, 12],
  [0, 7],
];

const INTEGER = /^\d+$/;

function parseField(field: string, min: number, max: number): Uint8Array | null {
  const out = new Uint8Array(max + 1);
  let any = false;
  for (const part of field.split(",")) {
    if (part === "") return null;
    const [range, stepText, extra] = part.split("/");
    if (extra !== undefined) return null;
    let step = 1;
    if (stepText !== undefined) {
      if (!INTEGER.test(stepText)) return null;
      step = Number(stepText);
      if (step < 1) return null;
    }
    let from: number;
    let to: number;
    if (range === "*") {
      from = min;
      to = max;
    } else {
      const bounds = range.split("-");
      if (bounds.length > 2 || !bounds.every((b) => INTEGER.test(b))) return null;
      from = Number(bounds[0]);
      to = bounds.length === 2 ? Number(bounds[1]) : stepText !== undefined ? max : from;
      if (from < min || to > max || from > to) return null;
    }
    for (let v = from; v <= to; v += step) {
      out[v] = 1;
      any = true;
    }
  }
  return any ? out : null;
}

/** The parsed expression, or null when it is not a valid five-field expression. */
export function parseCron(expr: string): Cron | null {
  const fields = expr.trim().split(/\s+/);
  if (fields.length !== 5) return null;
  const parsed = fields.map((f, i) => parseField(f, FIELD_RANGES[i][0], FIELD_RANGES[i][1]));
  if (parsed.some((p) => p === null)) return null;
  const [minute, hour, dayOfMonth, month, dayOfWeek] = parsed as Uint8Array[];
  if (dayOfWeek[7]) dayOfWeek[0] = 1;
  return { minute, hour, dayOfMonth, month, dayOfWeek, dayOfMonthStar: fields[2] === "*", dayOfWeekStar: fields[4] === "*" };
}

export function isValidCron(expr: string): boolean {
  return parseCron(expr) !== null;
}

/** Whether the local time `d` matches (seconds ignored). */
export function cronMatches(cron: Cron, d: Date): boolean {
  if (!cron.minute[d.getMinutes()] || !cron.hour[d.getHours()] || !cron.month[d.getMonth() + 1]) return false;
  const dom = cron.dayOfMonth[d.getDate()] === 1;
  const dow = cron.dayOfWeek[d.getDay()] === 1;
  return cron.dayOfMonthStar || cron.dayOfWeekStar ? dom && dow : dom || dow;
}

/** The minutes a scan looks at: about 366 days. */
export const CRON_SCAN_MINUTES = 527_100;

/** The first matching minute after `t` (ms), within the scan; null when none matches. */
export function nextCronRun(cron: Cron, t: number): number | null {
  const d = new Date(t);
  d.setSeconds(0, 0);
  // one Date moved a minute at a time: no allocation per minute
  for (let i = 0; i < CRON_SCAN_MINUTES; i++) {
    d.setTime(d.getTime() + 60_000);
    if (cronMatches(cron, d)) return d.getTime();
  }
  return null;
}
