// Cadences, cron and the schedule store in a fixed zone with daylight-saving changes (New York:
// 8 March 2026 has no 02:00-02:59, 1 November 2026 has it twice).
process.env.TZ = "America/New_York";

import { beforeEach, describe, expect, it } from "vitest";

import { cadenceLabel, coerceCadence, nextRunAfter } from "./cadence";
import { CRON_SCAN_MINUTES, isValidCron, nextCronRun, parseCron } from "./cron";
import { addSchedule, dueSchedules, followScheduleDocs, readSchedules, recordScheduleResult, toggleSchedule, updateSchedule } from "./store";

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime();
const show = (ms: number | null) => {
  if (ms === null) return null;
  const d = new Date(ms);
  const p = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}`;
};
const nextCron = (expr: string, from: number) => show(nextCronRun(parseCron(expr)!, from));

function runs(expr: string, from: number, count: number): string[] {
  const cron = parseCron(expr)!;
  const out: string[] = [];
  let t = from;
  for (let i = 0; i < count; i++) {
    const n = nextCronRun(cron, t);
    if (n === null) break;
    out.push(show(n)!);
    t = n;
  }
  return out;
}

describe("cron", () => {
  it("fires every quarter hour of the working hours on weekdays only", () => {
    // Friday 6 March 2026, 17:40
    expect(runs("*/15 9-17 * * 1-5", local(2026, 3, 6, 17, 40), 3)).toEqual(["2026-03-06 17:45", "2026-03-09 09:00", "2026-03-09 09:15"]);
    const monday = runs("*/15 9-17 * * 1-5", local(2026, 3, 9, 0, 0), 40).filter((r) => r.startsWith("2026-03-09"));
    expect(monday).toHaveLength(36);
    expect(monday.at(-1)).toBe("2026-03-09 17:45");
  });

  it("matches either day field when neither is a star, both when one is", () => {
    const from = local(2026, 3, 1);
    expect(runs("0 0 13 * 5", from, 3)).toEqual(["2026-03-06 00:00", "2026-03-13 00:00", "2026-03-20 00:00"]);
    expect(runs("0 0 13 * *", from, 2)).toEqual(["2026-03-13 00:00", "2026-04-13 00:00"]);
    // "*/5" in the day of week (Sunday and Friday) is not a star: the day fields are or-ed
    expect(runs("0 0 13 * */5", from, 3)).toEqual(["2026-03-06 00:00", "2026-03-08 00:00", "2026-03-13 00:00"]);
    // 7 is Sunday
    expect(nextCron("0 12 * * 7", from)).toBe("2026-03-01 12:00");
  });

  it("a valid expression that never matches gives no next run after the whole scan", () => {
    expect(isValidCron("0 0 30 2 *")).toBe(true);
    expect(nextCron("0 0 30 2 *", local(2026, 1, 1))).toBeNull();
    expect(CRON_SCAN_MINUTES).toBe(527_100);
  });

  it("a step from a start covers to the field's end", () => {
    expect(runs("5/20 * * * *", local(2026, 5, 1, 10, 0), 4)).toEqual(["2026-05-01 10:05", "2026-05-01 10:25", "2026-05-01 10:45", "2026-05-01 11:05"]);
    expect(runs("10-20/5,59 8 * * *", local(2026, 5, 1), 4)).toEqual(["2026-05-01 08:10", "2026-05-01 08:15", "2026-05-01 08:20", "2026-05-01 08:59"]);
  });

  it.each(["60 * * * *", "1,,2 * * * *", "5-3 * * * *", "* * * *", "* * * * * *", "*/0 * * * *", "a * * * *", "1.5 * * * *", "* 24 * * *", "* * 0 * *", "* * * 13 *", "* * * * 8", ",1 * * * *", "1- * * * *"])(
    "%s is invalid",
    (expr) => expect(parseCron(expr)).toBeNull(),
  );

  it("steps through the daylight-saving changes by real minutes", () => {
    // 02:30 does not exist on 8 March: the next half past is 03:30, 45 real minutes after 01:45
    const at = local(2026, 3, 8, 1, 45);
    expect(nextCronRun(parseCron("30 * * * *")!, at)! - at).toBe(45 * 60_000);
    expect(nextCron("30 * * * *", at)).toBe("2026-03-08 03:30");
    expect(nextCron("0 2 * * *", local(2026, 3, 7, 3, 0))).toBe("2026-03-09 02:00");
    // 1 November: 01:30 comes twice; the second one is an hour after the first
    const first = nextCronRun(parseCron("30 1 * * *")!, local(2026, 11, 1, 0, 0))!;
    expect(nextCronRun(parseCron("30 1 * * *")!, first)! - first).toBe(60 * 60_000);
  });
});

describe("cadences", () => {
  it.each([
    [{ kind: "interval", everyMinutes: 90.7 }, { kind: "interval", everyMinutes: 90 }, "every 90m"],
    [{ kind: "interval", everyMinutes: 120 }, { kind: "interval", everyMinutes: 120 }, "every 2h"],
    [{ kind: "daily", time: "7:05" }, { kind: "daily", time: "7:05" }, "daily 7:05"],
    [{ kind: "weekly", days: [3, 1, 3], time: "09:00" }, { kind: "weekly", days: [3, 1], time: "09:00" }, "weekly Mon,Wed 09:00"],
    [{ kind: "once", atMs: Date.UTC(2026, 2, 8, 7, 5) }, { kind: "once", atMs: Date.UTC(2026, 2, 8, 7, 5) }, "once 2026-03-08 07:05"],
    [{ kind: "cron", expr: "  0 9 * * 1 " }, { kind: "cron", expr: "0 9 * * 1" }, "cron 0 9 * * 1"],
  ])("%j reads as %j, labelled %s", (raw, cadence, label) => {
    expect(coerceCadence(raw)).toEqual(cadence);
    expect(cadenceLabel(coerceCadence(raw)!)).toBe(label);
  });

  it.each([
    { kind: "interval", everyMinutes: 0.5 },
    { kind: "interval", everyMinutes: Infinity },
    { kind: "daily", time: "24:00" },
    { kind: "daily", time: "9:5" },
    { kind: "weekly", days: [], time: "09:00" },
    { kind: "weekly", days: [7], time: "09:00" },
    { kind: "once", atMs: NaN },
    { kind: "cron", expr: "60 * * * *" },
    { kind: "hourly" },
    null,
  ])("%j is dropped", (raw) => expect(coerceCadence(raw)).toBeNull());

  it("works out the next run of each kind", () => {
    const now = local(2026, 3, 4, 10, 20, 30); // a Wednesday
    expect(show(nextRunAfter({ kind: "daily", time: "10:20" }, now))).toBe("2026-03-05 10:20");
    expect(show(nextRunAfter({ kind: "daily", time: "10:21" }, now))).toBe("2026-03-04 10:21");
    expect(show(nextRunAfter({ kind: "weekly", days: [3], time: "18:00" }, now))).toBe("2026-03-04 18:00");
    expect(show(nextRunAfter({ kind: "weekly", days: [3], time: "08:00" }, now))).toBe("2026-03-11 08:00");
    expect(nextRunAfter({ kind: "interval", everyMinutes: 15 }, now)).toBe(now + 15 * 60_000);
    expect(nextRunAfter({ kind: "once", atMs: now - 1 }, now)).toBeNull();
    // across the spring change a daily run keeps its wall time (23 hours later)
    const before = local(2026, 3, 7, 9, 30);
    expect(show(nextRunAfter({ kind: "daily", time: "9:00" }, before))).toBe("2026-03-08 09:00");
    expect(nextRunAfter({ kind: "daily", time: "9:00" }, before)! - before).toBe(22.5 * 3600_000);
  });
});

describe("schedule store", () => {
  const ROOT = "/home/u/Notes";
  beforeEach(() => localStorage.clear());

  it("keeps enabled ones first, soonest next run first; the recorded result moves the next run", () => {
    const t0 = new Date(local(2026, 3, 4, 10, 0));
    const later = addSchedule(ROOT, { name: " Weekly ", prompt: " p ", cadence: { kind: "weekly", days: [5], time: "09:00" } }, t0)!;
    const soon = addSchedule(ROOT, { name: "Soon", prompt: "", cadence: { kind: "interval", everyMinutes: 5 } }, t0)!;
    const off = addSchedule(ROOT, { name: "Off", prompt: "", cadence: { kind: "daily", time: "9:00" }, enabled: false }, t0)!;
    expect(addSchedule(ROOT, { name: " ", prompt: "", cadence: { kind: "daily", time: "9:00" } }, t0)).toBeNull();
    expect(addSchedule(ROOT, { name: "Bad", prompt: "", cadence: { kind: "cron", expr: "1,,2 * * * *" } }, t0)).toBeNull();
    expect(readSchedules(ROOT).map((s) => s.id)).toEqual([soon, later, off]);
    expect(readSchedules(ROOT)[1]).toMatchObject({ name: "Weekly", prompt: "p", enabled: true });
    expect(readSchedules(ROOT)[2].nextRunAt).toBeUndefined();

    const t1 = t0.getTime() + 6 * 60_000;
    expect(dueSchedules(readSchedules(ROOT), t1).map((s) => s.id)).toEqual([soon]);
    recordScheduleResult(ROOT, soon, { status: "ok", href: "Reports/a.md" }, t1);
    const s = readSchedules(ROOT).find((x) => x.id === soon)!;
    expect(s).toMatchObject({ lastStatus: "ok", lastRunAt: t1, nextRunAt: t1 + 5 * 60_000, lastHref: "Reports/a.md" });
    recordScheduleResult(ROOT, soon, { status: "error", error: "boom" }, t1 + 1);
    expect(readSchedules(ROOT).find((x) => x.id === soon)).toMatchObject({ lastError: "boom", lastHref: "Reports/a.md" });
    recordScheduleResult(ROOT, soon, { status: "ok" }, t1 + 2);
    expect(readSchedules(ROOT).find((x) => x.id === soon)!.lastError).toBeUndefined();

    // switched on: the next run is worked out from then; switched off: none
    toggleSchedule(ROOT, off, t1);
    expect(show(readSchedules(ROOT).find((x) => x.id === off)!.nextRunAt!)).toBe("2026-03-05 09:00");
    toggleSchedule(ROOT, off, t1);
    expect(readSchedules(ROOT).find((x) => x.id === off)!.nextRunAt).toBeUndefined();
    // an edit that leaves cadence and switch alone keeps the next run
    const before = readSchedules(ROOT).find((x) => x.id === later)!.nextRunAt;
    updateSchedule(ROOT, later, { prompt: "q", workflowId: "" }, t1);
    expect(readSchedules(ROOT).find((x) => x.id === later)).toMatchObject({ prompt: "q", nextRunAt: before });

    followScheduleDocs(ROOT, { type: "renameFolder", root: ROOT, from: "Reports", to: "Archive" }, t1);
    expect(readSchedules(ROOT).find((x) => x.id === soon)!.lastHref).toBe("Archive/a.md");
  });

  it("a once schedule in the past gets no next run and is switched off after its run", () => {
    const now = new Date(local(2026, 3, 4, 10, 0));
    const id = addSchedule(ROOT, { name: "Once", prompt: "", cadence: { kind: "once", atMs: now.getTime() - 60_000 } }, now)!;
    expect(readSchedules(ROOT)[0]).toMatchObject({ enabled: true });
    expect(readSchedules(ROOT)[0].nextRunAt).toBeUndefined();
    recordScheduleResult(ROOT, id, { status: "ok" }, now.getTime());
    expect(readSchedules(ROOT)[0]).toMatchObject({ enabled: false, lastStatus: "ok" });
  });
});
