"use client";

import { useI18n } from "@/lib/i18n";

const KNOWN = new Set(["open", "closed", "merged"]);

/** A request's state: "draft" for drafts, else open, closed, merged or unknown. */
export function requestState(state: string | undefined, draft: boolean | undefined): string {
  if (draft) return "draft";
  const s = (state ?? "").toLowerCase();
  if (s === "opened") return "open";
  return KNOWN.has(s) ? s : "unknown";
}

export function StateBadge({ state, draft }: { state?: string; draft?: boolean }) {
  const { t } = useI18n();
  const shown = requestState(state, draft);
  const style = shown === "merged" ? "merged" : shown === "closed" ? "closed" : "open";
  return (
    <span className={`orv-gitkside__badge orv-gitkside__badge--${style}`}>{shown === "draft" ? t("gitk.prDraft") : t(`gitk.prState.${shown}`)}</span>
  );
}
