// The calendar's labels in the user's locale.
import { addDays, type CalendarMode, visibleDays } from "@/lib/calendar";

export function rangeLabel(mode: CalendarMode, cursor: Date, locale: string): string {
  if (mode === "month") return new Intl.DateTimeFormat(locale, { month: "long", year: "numeric" }).format(cursor);
  if (mode === "day") return new Intl.DateTimeFormat(locale, { weekday: "long", day: "numeric", month: "long", year: "numeric" }).format(cursor);
  const days = visibleDays("week", cursor);
  const short = new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" });
  return `${short.format(days[0])} – ${short.format(days[6])} ${days[6].getFullYear()}`;
}

export function weekdayNames(locale: string): string[] {
  const sunday = new Date(2026, 0, 4);
  const f = new Intl.DateTimeFormat(locale, { weekday: "short" });
  return Array.from({ length: 7 }, (_, i) => f.format(addDays(sunday, i)));
}

export function timeLabel(iso: string, locale: string): string {
  return new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit" }).format(new Date(iso));
}

export function dateLabel(d: Date, locale: string): string {
  return new Intl.DateTimeFormat(locale, { year: "numeric", month: "long", day: "numeric" }).format(d);
}

export const LOCALES = { en: "en-US", ko: "ko-KR", ja: "ja-JP" } as const;
