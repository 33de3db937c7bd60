"use client";
// The hub in the window's body while it is open: placed over everything right of the activity
// bar, following the open workspace; a click on another rail button (but contacts and mail)
// closes it.
import { type CSSProperties, useEffect, useLayoutEffect, useState } from "react";

import { GOAL_NOTICE, provideInboxOpener, setHubOpen, type GoalNotice } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import type { BodyPanelProps } from "@/lib/workspace";

import { AgentHub } from "./AgentHub";
import { useDecisionsToast } from "./DecisionsToast";
import { closeHub, followRoot, openHub, setNotice, useHubState } from "./hubState";

/** The rail buttons that leave the hub open. */
const KEEPS_HUB: ReadonlySet<string> = new Set(["agents", "contacts", "mail"]);

function useRailCloser(open: boolean): void {
  useEffect(() => {
    if (!open) return;
    const onClick = (e: MouseEvent) => {
      const button = (e.target as Element | null)?.closest?.(".orv-activitybar [data-rail]");
      const id = button?.getAttribute("data-rail");
      if (id && !KEEPS_HUB.has(id)) closeHub();
    };
    document.addEventListener("click", onClick, true);
    return () => document.removeEventListener("click", onClick, true);
  }, [open]);
}

function usePlacement(open: boolean): CSSProperties {
  const [style, setStyle] = useState<CSSProperties>({});
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const body = document.querySelector(".orv-body")?.getBoundingClientRect();
      const bar = document.querySelector(".orv-activitybar")?.getBoundingClientRect();
      setStyle({ top: body?.top ?? 0, left: bar?.right ?? 0, height: body?.height ?? undefined });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open]);
  return style;
}

/** The goal runs' notices of this workspace on the hub's notice line. */
function useGoalNotices(root: string): void {
  const { t } = useI18n();
  useEffect(() => {
    const onNotice = (e: Event) => {
      const n = (e as CustomEvent<GoalNotice>).detail;
      if (n?.root === root) setNotice(t(n.key, n.params));
    };
    window.addEventListener(GOAL_NOTICE, onNotice);
    return () => window.removeEventListener(GOAL_NOTICE, onNotice);
  }, [root, t]);
}

export function AgentHubHost({ root, isDesktop }: BodyPanelProps) {
  useEffect(() => followRoot(root), [root]);
  useGoalNotices(root);
  const state = useHubState();
  const open = state.open && root !== "" && state.root === root;
  useRailCloser(open);
  useDecisionsToast(root, open && state.section === "log");
  // the inbox hears whether the hub shows (it marks cards seen and holds its toast), and its toast
  // opens the hub at the advice
  useEffect(() => {
    setHubOpen(open, open ? root : "");
    return () => setHubOpen(false);
  }, [open, root]);
  useEffect(() => provideInboxOpener(() => openHub("advising")), []);
  const style = usePlacement(open);
  if (!open) return null;
  return (
    <div className="orv-hub-overlay" style={style}>
      <AgentHub root={root} isDesktop={isDesktop} />
    </div>
  );
}
