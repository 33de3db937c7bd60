"use client";
// A workspace tab's git dot on the desktop: uncommitted changes, an open pull request, or both
// (the state every 15 s, the request count every 180 s, as the git queries refresh).
import { isDesktop } from "@/lib/client";
import { useGitChangeSummary } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import type { WorkspaceTabMarkProps } from "@/lib/workspace";

export function WorkspaceTabGitDot({ root }: WorkspaceTabMarkProps) {
  const { t } = useI18n();
  const { changedCount, hasOpenPr } = useGitChangeSummary(isDesktop() ? [root] : []);
  const dirty = changedCount > 0;
  if (!dirty && !hasOpenPr) return null;
  const state = dirty && hasOpenPr ? "both" : dirty ? "dirty" : "pr";
  const label = t(state === "both" ? "wstab.git.dirtyAndPr" : state === "dirty" ? "wstab.git.dirty" : "wstab.git.pr");
  return <span className={`orv-wstab__dot orv-wstab__dot--${state}`} role="img" aria-label={label} title={label} />;
}
