// The decisions toast: when questions the agents wait on are added while the Log is not shown,
// "{count} thing(s) to confirm" for 12 s; a click opens the Log. The questions already there when
// the workspace opens were not added and bring no toast.
import { useEffect, useRef } from "react";

import { useDecisions } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { dismissToast, showToast } from "@/lib/workspace";

import { openHub } from "./hubState";

export const DECISIONS_TOAST_MS = 12_000;

export function useDecisionsToast(root: string, logShown: boolean): void {
  const { t } = useI18n();
  const { pending } = useDecisions(root);
  const seen = useRef<{ root: string; ids: Set<string> } | null>(null);
  const toast = useRef<number | null>(null);
  useEffect(() => {
    const ids = pending.map((d) => d.id);
    const before = seen.current?.root === root ? seen.current.ids : null;
    seen.current = { root, ids: new Set(ids) };
    if (logShown) {
      if (toast.current !== null) dismissToast(toast.current);
      toast.current = null;
      return;
    }
    if (!before || !ids.some((id) => !before.has(id))) return;
    if (toast.current !== null) dismissToast(toast.current);
    toast.current = showToast({
      kind: "open",
      title: t("decisions.toast.title", { count: pending.length }),
      sub: t("decisions.toast.sub"),
      icon: "?",
      durationMs: DECISIONS_TOAST_MS,
      onOpen: () => openHub("log"),
    });
  }, [root, pending, logShown, t]);
}
