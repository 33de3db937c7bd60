import { ShareError } from "@/lib/shares";
import type { TFunction } from "@/lib/i18n";

/** A failed share request as the dialog and the manager show it. */
export function shareErrorText(t: TFunction, e: unknown, fallback?: string): string {
  if (e instanceof ShareError) {
    if (e.failure.kind === "network") return t("share.err.network");
    if (e.failure.kind === "timeout") return t("share.err.timeout");
    return e.failure.message || fallback || "";
  }
  return e instanceof Error && e.message ? e.message : (fallback ?? String(e));
}
