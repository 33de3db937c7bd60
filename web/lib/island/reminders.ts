// The island's summary of the open reminders: due classes, counts and the two due first.
import type { Reminder } from "@/lib/reminders";

export type DueClass = "undated" | "overdue" | "today" | "upcoming";

function midnight(now: Date, plusDays: number): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + plusDays).getTime();
}

/** "undated" without a readable due date, "overdue" before today, "today" before tomorrow, else "upcoming". */
export function dueClass(dueIso: string | undefined, now: Date): DueClass {
  const at = dueIso ? Date.parse(dueIso) : NaN;
  if (!Number.isFinite(at)) return "undated";
  if (at < midnight(now, 0)) return "overdue";
  if (at < midnight(now, 1)) return "today";
  return "upcoming";
}

/** The due label: a dictionary key for overdue and today, the numeric month and day otherwise ("" undated). */
export function dueLabel(dueIso: string | undefined, now: Date, lang: string): { key: string } | { text: string } {
  const cls = dueClass(dueIso, now);
  if (cls === "overdue") return { key: "island.reminders.overdue" };
  if (cls === "today") return { key: "island.reminders.today" };
  if (cls === "undated") return { text: "" };
  return { text: new Date(Date.parse(dueIso!)).toLocaleDateString(lang, { month: "numeric", day: "numeric" }) };
}

export interface ReminderSummary {
  overdue: number;
  today: number;
  open: number;
  /** The two open reminders due first, undated ones last. */
  next: Reminder[];
}

export function summarizeReminders(list: readonly Reminder[], now: Date): ReminderSummary {
  const open = list.filter((r) => !r.completed);
  const when = (r: Reminder) => {
    const at = r.dueIso ? Date.parse(r.dueIso) : NaN;
    return Number.isFinite(at) ? at : Infinity;
  };
  const classes = open.map((r) => dueClass(r.dueIso, now));
  return {
    overdue: classes.filter((c) => c === "overdue").length,
    today: classes.filter((c) => c === "today").length,
    open: open.length,
    next: [...open].sort((a, b) => (when(a) === when(b) ? 0 : when(a) < when(b) ? -1 : 1)).slice(0, 2),
  };
}
