// The island's reading of the agents' usage meters, over the status bar's formatters.
import { compactTimeToReset, remainingShare, timeToReset, usageLevel, windowLabel, type ProviderUsage, type UsageWindow } from "@/lib/ai";

export { compactTimeToReset, planLabel, remainingShare as percentLeft, timeToReset as longTimeToReset, usageLevel, windowLabel } from "@/lib/ai";

export interface WindowFigure {
  percent: number | null;
  level: ReturnType<typeof usageLevel>;
  compact: string | null;
  long: string | null;
}

/** A window's percent left, level and both reset forms at `now`. */
export function windowFigure(w: UsageWindow | null | undefined, now: number): WindowFigure {
  const percent = remainingShare(w?.utilization);
  return { percent, level: usageLevel(percent), compact: compactTimeToReset(w?.resetsAt, now), long: timeToReset(w?.resetsAt, now) };
}

/** Codex's longer window: the secondary one when its length is at least the primary's. */
export function longerWindow(usage: ProviderUsage | null | undefined): UsageWindow | null {
  if (!usage) return null;
  const { primary, secondary } = usage;
  if (secondary && (secondary.windowMinutes ?? -Infinity) >= (primary?.windowMinutes ?? -Infinity)) return secondary;
  return primary ?? secondary;
}

/** A Codex window's label: its length, else the dictionary key of its place. */
export function codexWindowLabel(w: UsageWindow | null | undefined, place: "primary" | "secondary"): { text: string } | { key: string } {
  const text = windowLabel(w?.windowMinutes);
  return text ? { text } : { key: `statusbar.codex.${place}` };
}
