// The calendar's rules in a fixed zone with a daylight-saving change (New York, 8 March 2026).
process.env.TZ = "America/New_York";

import { describe, expect, it } from "vitest";

import type { CalendarEvent } from "./client";
import { readEvent } from "./client";
import {
  boxGeometry,
  chipSplit,
  chipsThatFit,
  dailyNoteDays,
  eventColor,
  eventsOfDay,
  layoutTimed,
  stepCursor,
  todayCount,
  visibleDays,
  visibleRange,
} from "./rules";

const ev = (id: string, start: string, end: string, extra: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id,
  title: id,
  startIso: new Date(start).toISOString(),
  endIso: new Date(end).toISOString(),
  allDay: false,
  ...extra,
});

describe("visible ranges", () => {
  it.each([
    ["day on the change", "day", new Date(2026, 2, 8, 15), "2026-03-08T05:00:00.000Z", "2026-03-09T04:00:00.000Z", 1],
    ["week over the change", "week", new Date(2026, 2, 11), "2026-03-08T05:00:00.000Z", "2026-03-15T04:00:00.000Z", 7],
    ["month over a year's end", "month", new Date(2026, 0, 31), "2025-12-28T05:00:00.000Z", "2026-02-08T05:00:00.000Z", 42],
    ["month starting on a Sunday", "month", new Date(2026, 1, 14), "2026-02-01T05:00:00.000Z", "2026-03-15T04:00:00.000Z", 42],
  ] as const)("%s", (_, mode, cursor, start, end, days) => {
    expect(visibleRange(mode, cursor)).toEqual({ start, end });
    const all = visibleDays(mode, cursor);
    expect(all).toHaveLength(days);
    expect(all.every((d) => d.getHours() === 0)).toBe(true);
  });

  it("steps a month to the first of the next one, a week by seven days", () => {
    expect(stepCursor("month", new Date(2026, 0, 31), 1)).toEqual(new Date(2026, 1, 1));
    expect(stepCursor("month", new Date(2026, 2, 31), -1)).toEqual(new Date(2026, 1, 1));
    expect(stepCursor("week", new Date(2026, 2, 5), 1)).toEqual(new Date(2026, 2, 12));
    expect(stepCursor("day", new Date(2026, 1, 28), 1)).toEqual(new Date(2026, 2, 1));
  });
});

describe("timed layout", () => {
  const day = new Date(2026, 2, 10);
  it("puts two overlapping meetings side by side and the one starting at the first's end in column one, all half width", () => {
    const boxes = layoutTimed(
      [
        ev("a", "2026-03-10T09:00:00", "2026-03-10T10:00:00"),
        ev("b", "2026-03-10T09:30:00", "2026-03-10T10:30:00"),
        ev("c", "2026-03-10T10:00:00", "2026-03-10T11:00:00"),
      ],
      day,
    );
    expect(boxes.map((b) => [b.event.id, b.column, b.columns])).toEqual([
      ["a", 0, 2],
      ["b", 1, 2],
      ["c", 0, 2],
    ]);
    expect(boxGeometry(boxes[1], 200)).toEqual({ left: 101, width: 98 });
    expect(boxes[0].top).toBe(9 * 44);
    expect(boxes[0].height).toBe(44);
  });

  it("closes a cluster when an item starts at its latest end", () => {
    const boxes = layoutTimed([ev("a", "2026-03-10T09:00:00", "2026-03-10T10:00:00"), ev("b", "2026-03-10T10:00:00", "2026-03-10T11:00:00")], day);
    expect(boxes.map((b) => b.columns)).toEqual([1, 1]);
  });

  it("draws a 5-minute event 20 minutes long, raised to 16 px", () => {
    const [box] = layoutTimed([ev("short", "2026-03-10T12:00:00", "2026-03-10T12:05:00")], day);
    expect(box.endMin - box.startMin).toBe(20);
    expect(box.height).toBe(16);
  });

  it("draws 22:00-02:00 in both days, clipped to each", () => {
    const night = ev("night", "2026-03-10T22:00:00", "2026-03-11T02:00:00");
    expect(eventsOfDay([night], new Date(2026, 2, 10)).timed).toEqual([night]);
    expect(eventsOfDay([night], new Date(2026, 2, 11)).timed).toEqual([night]);
    const [first] = layoutTimed([night], new Date(2026, 2, 10));
    const [second] = layoutTimed([night], new Date(2026, 2, 11));
    expect([first.startMin, first.endMin]).toEqual([22 * 60, 24 * 60]);
    expect([second.startMin, second.endMin]).toEqual([0, 120]);
    expect(second.top).toBe(0);
  });

  it("measures minutes from the local midnight on the day the clocks change", () => {
    const [box] = layoutTimed([ev("after", "2026-03-08T09:00:00", "2026-03-08T10:00:00")], new Date(2026, 2, 8));
    // 23-hour day: 09:00 local is 8 hours after midnight
    expect(box.startMin).toBe(8 * 60);
  });
});

describe("a day's items and the month cell's chips", () => {
  it("takes all-day and whole-day events first, timed ones by start", () => {
    const day = new Date(2026, 2, 10);
    const allDay = ev("holiday", "2026-03-10T00:00:00", "2026-03-11T00:00:00", { allDay: true });
    const spanning = ev("trip", "2026-03-09T08:00:00", "2026-03-12T08:00:00");
    const late = ev("late", "2026-03-10T18:00:00", "2026-03-10T19:00:00");
    const early = ev("early", "2026-03-10T08:00:00", "2026-03-10T09:00:00");
    const before = ev("before", "2026-03-09T08:00:00", "2026-03-10T00:00:00");
    const items = eventsOfDay([late, allDay, spanning, early, before], day);
    expect(items.allDay.map((e) => e.id)).toEqual(["holiday", "trip"]);
    expect(items.timed.map((e) => e.id)).toEqual(["early", "late"]);
    expect(todayCount([late, allDay, before], new Date(2026, 2, 10, 12))).toBe(2);
  });

  it.each([
    [3, 5, 2, 3],
    [3, 3, 3, 0],
    [1, 4, 1, 3],
    [4, 2, 2, 0],
  ])("room for %i chips and %i items shows %i chips and %i more", (fit, count, shown, more) => {
    expect(chipSplit(count, fit)).toEqual({ shown, more });
  });

  it("fits chips of 20 px in the cell's room, at least one", () => {
    expect(chipsThatFit(100, 8, 20, 4)).toBe(3);
    expect(chipsThatFit(20, 8, 20, 4)).toBe(1);
  });
});

describe("colours, daily notes and events", () => {
  it("hashes the calendar name over its UTF-16 units", () => {
    // "a" = 97 → 1; "Home" = 2255103 → 7; "Family" = 2096973700 → 4
    expect(eventColor("a")).toBe("#d93025");
    expect(eventColor("Home")).toBe("#c5221f");
    expect(eventColor("Family")).toBe("#8430ce");
    expect(eventColor(undefined)).toBe("#1a73e8");
    // a long name wraps at 2^32 rather than losing precision
    const long = "캘린더".repeat(20);
    let h = 0n;
    for (const ch of long) h = (h * 31n + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
    expect(eventColor(long)).toBe(["#1a73e8", "#d93025", "#e8710a", "#188038", "#8430ce", "#e52592", "#129eaf", "#c5221f"][Number(h % 8n)]);
  });

  it("finds daily notes at any depth, case-insensitively", () => {
    expect([
      ...dailyNoteDays([
        { relPath: "Daily/2026-03-10.md" },
        { relPath: "a/daily/2026-03-11.MD" },
        { relPath: "MyDaily/2026-03-12.md" },
        { relPath: "Daily/x.md" },
      ]),
    ]).toEqual(["2026-03-10", "2026-03-11"]);
  });

  it("normalises the back end's events", () => {
    expect(readEvent({ id: "x", startIso: "2026-03-10T09:00:00Z", title: 3, allDay: "yes", calendarName: "", location: "Room" })).toEqual({
      id: "x",
      title: "",
      startIso: "2026-03-10T09:00:00Z",
      endIso: "2026-03-10T09:00:00Z",
      allDay: false,
      location: "Room",
    });
    expect(readEvent({ id: "x" })).toBeNull();
    expect(readEvent({ startIso: "2026-03-10T09:00:00Z" })).toBeNull();
  });
});
