// The AI run log's texts: durations and sizes as the log shows them.
import type { TFunction } from "@/lib/i18n";

export function durationText(ms: number, t: TFunction): string {
  if (ms < 1000) return t("activitylog.dur.ms", { ms: Math.round(ms) });
  if (ms < 60_000) return t("activitylog.dur.sec", { sec: Math.round(ms / 100) / 10 });
  return t("activitylog.dur.min", { min: Math.round(ms / 6000) / 10 });
}

export function sizeText(bytes: number, t: TFunction): string {
  if (bytes < 1024) return t("activitylog.size.b", { n: bytes });
  if (bytes < 1_048_576) return t("activitylog.size.kb", { n: Math.round(bytes / 102.4) / 10 });
  return t("activitylog.size.mb", { n: Math.round(bytes / 104_857.6) / 10 });
}
