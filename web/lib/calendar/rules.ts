// The calendar views' rules, without React: the visible ranges, the days that have a daily note,
// an event's colour, a day's items, how many chips a month cell shows and where the week and
// day views draw timed events.
import type { CalendarEvent } from "./client";

export type CalendarMode = "month" | "week" | "day";

const DAY_MS = 86_400_000;

/** Local midnight of the given date. */
export function startOfDay(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

export function addDays(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
}

/** The local days shown in a mode: day 1, week the 7 from Sunday, month the 42 from the Sunday on or before the 1st. */
export function visibleDays(mode: CalendarMode, cursor: Date): Date[] {
  let first: Date;
  let count: number;
  if (mode === "day") {
    first = startOfDay(cursor);
    count = 1;
  } else if (mode === "week") {
    const d = startOfDay(cursor);
    first = addDays(d, -d.getDay());
    count = 7;
  } else {
    const d = new Date(cursor.getFullYear(), cursor.getMonth(), 1);
    first = addDays(d, -d.getDay());
    count = 42;
  }
  return Array.from({ length: count }, (_, i) => addDays(first, i));
}

/** The range the views ask events for, as UTC ISO texts with milliseconds. */
export function visibleRange(mode: CalendarMode, cursor: Date): { start: string; end: string } {
  const days = visibleDays(mode, cursor);
  return { start: days[0].toISOString(), end: addDays(days[days.length - 1], 1).toISOString() };
}

/** The cursor moved one step back (-1) or forward (+1): a month (to its 1st), a week or a day. */
export function stepCursor(mode: CalendarMode, cursor: Date, dir: -1 | 1): Date {
  if (mode === "month") return new Date(cursor.getFullYear(), cursor.getMonth() + dir, 1);
  return addDays(cursor, mode === "week" ? 7 * dir : dir);
}

/** "YYYY-MM-DD" of a local date. */
export function dateKey(d: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

const DAILY = /(?:^|\/)Daily\/(\d{4}-\d{2}-\d{2})\.md$/i;

/** The dates ("YYYY-MM-DD") that have a daily note among the notes. */
export function dailyNoteDays(notes: readonly { relPath: string }[]): Set<string> {
  const out = new Set<string>();
  for (const n of notes) {
    const m = DAILY.exec(n.relPath);
    if (m) out.add(m[1]);
  }
  return out;
}

export const EVENT_PALETTE = ["#1a73e8", "#d93025", "#e8710a", "#188038", "#8430ce", "#e52592", "#129eaf", "#c5221f"] as const;

/** The colour of a calendar's events, by a 32-bit hash of its name's UTF-16 units. */
export function eventColor(calendarName: string | undefined): string {
  if (!calendarName) return EVENT_PALETTE[0];
  let h = 0;
  for (let i = 0; i < calendarName.length; i++) h = (h * 31 + calendarName.charCodeAt(i)) >>> 0;
  return EVENT_PALETTE[h % 8];
}

export interface DayItems {
  allDay: CalendarEvent[];
  timed: CalendarEvent[];
}

/** The events of one local day: all-day ones (or covering the whole day) and timed ones by start. */
export function eventsOfDay(events: readonly CalendarEvent[], day: Date): DayItems {
  const start = startOfDay(day).getTime();
  const end = addDays(day, 1).getTime();
  const out: DayItems = { allDay: [], timed: [] };
  for (const e of events) {
    const s = Date.parse(e.startIso);
    const f = Date.parse(e.endIso);
    if (!(s < end && f > start)) continue;
    if (e.allDay || (s <= start && f >= end)) out.allDay.push(e);
    else out.timed.push(e);
  }
  out.timed.sort((a, b) => (a.startIso < b.startIso ? -1 : a.startIso > b.startIso ? 1 : 0));
  return out;
}

export const CHIP_HEIGHT = 20;

/** How many chips fit in a cell of the measured sizes (at least 1). */
export function chipsThatFit(innerHeight: number, paddingY: number, headHeight: number, rowGap: number): number {
  return Math.max(1, Math.floor((innerHeight - paddingY - headHeight - rowGap) / CHIP_HEIGHT));
}

/** What a cell shows of `count` items with room for `fit`: chips and the hidden rest. */
export function chipSplit(count: number, fit: number): { shown: number; more: number } {
  if (count <= fit) return { shown: count, more: 0 };
  const shown = Math.max(1, fit - 1);
  return { shown, more: count - shown };
}

export const HOUR_PX = 44;
export const MIN_EVENT_PX = 16;
export const MIN_EVENT_MINUTES = 20;

export interface TimedBox {
  event: CalendarEvent;
  startMin: number;
  endMin: number;
  column: number;
  columns: number;
  top: number;
  height: number;
}

/** Where a day's timed events are drawn: clipped to the day, in clusters of columns. */
export function layoutTimed(events: readonly CalendarEvent[], day: Date): TimedBox[] {
  const start = startOfDay(day).getTime();
  const end = addDays(day, 1).getTime();
  const items = events
    .map((event) => {
      const s = Math.max(Date.parse(event.startIso), start);
      const f = Math.min(Date.parse(event.endIso), end);
      const startMin = Math.round((s - start) / 60_000);
      const endMin = Math.max(Math.round((f - start) / 60_000), startMin + MIN_EVENT_MINUTES);
      return { event, startMin, endMin, column: 0, columns: 1, top: 0, height: 0 };
    })
    .sort((a, b) => a.startMin - b.startMin || a.endMin - b.endMin);
  const out: TimedBox[] = [];
  let cluster: TimedBox[] = [];
  let clusterEnd = -1;
  const close = () => {
    const ends: number[] = [];
    for (const item of cluster) {
      let col = ends.findIndex((e) => e <= item.startMin);
      if (col < 0) {
        col = ends.length;
        ends.push(item.endMin);
      } else ends[col] = item.endMin;
      item.column = col;
    }
    for (const item of cluster) {
      item.columns = ends.length;
      item.top = (item.startMin * HOUR_PX) / 60;
      item.height = Math.max(MIN_EVENT_PX, ((item.endMin - item.startMin) * HOUR_PX) / 60);
      out.push(item);
    }
    cluster = [];
  };
  for (const item of items) {
    if (cluster.length > 0 && item.startMin >= clusterEnd) close();
    cluster.push(item);
    clusterEnd = Math.max(cluster.length === 1 ? item.endMin : clusterEnd, item.endMin);
  }
  if (cluster.length > 0) close();
  return out;
}

/** The box's horizontal place in a day column of `width` pixels. */
export function boxGeometry(box: Pick<TimedBox, "column" | "columns">, width: number): { left: number; width: number } {
  const share = width / box.columns;
  return { left: box.column * share + 1, width: share - 2 };
}

/** The number the status bar's chip shows: today's events. */
export function todayCount(events: readonly CalendarEvent[], now: Date): number {
  const d = eventsOfDay(events, now);
  return d.allDay.length + d.timed.length;
}

export { DAY_MS };
