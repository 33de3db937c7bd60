"use client";
// The tree's web mark on shared notes, files and folders.
import { useI18n } from "@/lib/i18n";
import { useShares } from "@/lib/shares";
import type { TreeRowContext } from "@/lib/workspace";

export function TreeShareMark({ root, mainRoot, relPath }: TreeRowContext) {
  const { t } = useI18n();
  const { isShared } = useShares(mainRoot);
  if (!isShared({ root, relPath })) return null;
  return <span className="orv-page__shared orv-icon-web" title={t("tree.sharedToWeb")} aria-label={t("tree.sharedToWeb")} />;
}
