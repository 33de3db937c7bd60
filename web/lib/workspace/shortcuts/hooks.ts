"use client";

import { useEffect, useRef } from "react";

import { startScheduleTick } from "./schedule";
import { installWorkspaceShortcuts, type WorkspaceShortcutOptions } from "./shortcuts";

/**
 * Binds the workspace window's shortcuts and (on the desktop) the application menu's events for
 * as long as the calling component is mounted. The options may change on every render; the
 * bindings always read the latest ones.
 */
export function useWorkspaceShortcuts(options: WorkspaceShortcutOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const isDesktop = options.isDesktop;
  useEffect(() => installWorkspaceShortcuts(() => latest.current), [isDesktop]);
}

/**
 * While a workspace is open on the desktop, calls the agent scheduler's tick 5 s after it
 * opened, then every 60 s, and on every "schedule://tick" event; a change of workspace
 * starts over.
 */
export function useScheduleTick(root: string | null | undefined, isDesktop: boolean, tick: () => void): void {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    if (!root || !isDesktop) return;
    return startScheduleTick(() => latest.current());
  }, [root, isDesktop]);
}
