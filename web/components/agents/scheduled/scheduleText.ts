// The schedule screen's texts and rules: the cadence as the card shows it, the next run shown, the
// editor's default per kind and its reading back, and when the form may be saved.
import { type Cadence, type Schedule, coerceCadence, nextRunAfter } from "@/lib/agents";
import type { TFunction } from "@/lib/i18n";

export type CadenceKind = Cadence["kind"];

const pad = (n: number) => String(n).padStart(2, "0");

/** Local "YYYY-MM-DD HH:MM". */
export function localStamp(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The cadence as the card reads it: "every 2h", "every 45 min", "daily at 09:00", "MTWTF at 09:00", … */
export function cadenceText(t: TFunction, c: Cadence): string {
  switch (c.kind) {
    case "interval":
      return c.everyMinutes % 60 === 0
        ? t("agentscreen.scheduled.desc.everyHours", { n: c.everyMinutes / 60 })
        : t("agentscreen.scheduled.desc.everyMinutes", { n: c.everyMinutes });
    case "daily":
      return t("agentscreen.scheduled.desc.daily", { time: c.time });
    case "weekly": {
      const letters = [...t("agentscreen.scheduled.dow")];
      const days = [...c.days].sort((a, b) => a - b).map((d) => letters[d] ?? String(d));
      return t("agentscreen.scheduled.desc.weekly", { days: days.join(""), time: c.time });
    }
    case "once":
      return t("agentscreen.scheduled.desc.once", { when: localStamp(c.atMs) });
    case "cron":
      return `cron ${c.expr}`;
  }
}

/** The next run the card shows: the stored one while still ahead, else the next from now (none while paused). */
export function shownNextRun(s: Pick<Schedule, "enabled" | "nextRunAt" | "cadence">, now: number): number | null {
  if (!s.enabled) return null;
  if (typeof s.nextRunAt === "number" && s.nextRunAt > now) return s.nextRunAt;
  return nextRunAfter(s.cadence, now);
}

/** What the cadence editor holds: one field set per kind, so that switching kinds loses nothing. */
export interface CadenceDraft {
  kind: CadenceKind;
  every: number;
  unit: "minutes" | "hours";
  time: string;
  days: number[];
  /** Local "YYYY-MM-DDTHH:MM" of a datetime-local field. */
  at: string;
  expr: string;
}

const localInput = (ms: number) => localStamp(ms).replace(" ", "T");

/** The editor's defaults: every 60 minutes, daily 09:00, Monday–Friday 09:00, one hour from now, "0 9 * * 1-5". */
export function defaultDraft(now: number, kind: CadenceKind = "interval"): CadenceDraft {
  return { kind, every: 1, unit: "hours", time: "09:00", days: [1, 2, 3, 4, 5], at: localInput(now + 3_600_000), expr: "0 9 * * 1-5" };
}

/** The editor's fields for a stored cadence (the interval in hours when its minutes are a multiple of 60). */
export function draftOf(c: Cadence, now: number): CadenceDraft {
  const d = defaultDraft(now, c.kind);
  switch (c.kind) {
    case "interval":
      return c.everyMinutes % 60 === 0 ? { ...d, every: c.everyMinutes / 60, unit: "hours" } : { ...d, every: c.everyMinutes, unit: "minutes" };
    case "daily":
      return { ...d, time: c.time };
    case "weekly":
      return { ...d, days: [...c.days], time: c.time };
    case "once":
      return { ...d, at: localInput(c.atMs) };
    case "cron":
      return { ...d, expr: c.expr };
  }
}

/** The cadence the editor's fields make, checked; null when they make none. */
export function cadenceOf(d: CadenceDraft): Cadence | null {
  switch (d.kind) {
    case "interval":
      return coerceCadence({ kind: "interval", everyMinutes: d.unit === "hours" ? d.every * 60 : d.every });
    case "daily":
      return coerceCadence({ kind: "daily", time: d.time });
    case "weekly":
      return coerceCadence({ kind: "weekly", days: d.days, time: d.time });
    case "once": {
      const ms = new Date(d.at).getTime();
      return coerceCadence({ kind: "once", atMs: ms });
    }
    case "cron":
      return coerceCadence({ kind: "cron", expr: d.expr });
  }
}

/** The save rule: a name, and a workflow or a prompt, and a valid cadence. */
export function canSave(f: { name: string; prompt: string; workflowId: string }, cadence: Cadence | null): boolean {
  return f.name.trim() !== "" && (f.workflowId !== "" || f.prompt.trim() !== "") && cadence !== null;
}
