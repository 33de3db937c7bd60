// Small texts of the inbox panel: badge counts, the time of the last analysis, byte sizes.
import type { TFunction } from "@/lib/i18n";

/** A count as the hub's badges show it: "99+" above 99. */
export const countLabel = (n: number): string => (n > 99 ? "99+" : String(n));

/** "Analyzed 5m ago" and the like; "Not analyzed yet" without a time. */
export function analysedText(t: TFunction, lastRunAt: string | null, now: number = Date.now()): string {
  const at = lastRunAt ? Date.parse(lastRunAt) : NaN;
  if (!Number.isFinite(at)) return t("inbox.time.beforeAnalysis");
  const min = Math.floor(Math.max(0, now - at) / 60_000);
  if (min < 1) return t("inbox.time.justNow");
  if (min < 60) return t("inbox.time.minutesAgo", { min });
  const hr = Math.floor(min / 60);
  if (hr < 24) return t("inbox.time.hoursAgo", { hr });
  return t("inbox.time.daysAgo", { day: Math.floor(hr / 24) });
}

/** A byte size in B, KB or MB (one decimal above a kilobyte). */
export function sizeText(t: TFunction, bytes: number): string {
  if (bytes < 1024) return t("activitylog.size.b", { n: bytes });
  if (bytes < 1024 * 1024) return t("activitylog.size.kb", { n: (bytes / 1024).toFixed(1) });
  return t("activitylog.size.mb", { n: (bytes / (1024 * 1024)).toFixed(1) });
}

/** The local date of an ISO time as YYYY-MM-DD; the text itself when it does not parse. */
export function dayOf(iso: string): string {
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return iso;
  const d = new Date(at);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local date and time of an ISO text, "YYYY-MM-DD HH:MM". */
export function stampOf(iso: string): string {
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return iso;
  const d = new Date(at);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${dayOf(iso)} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}
