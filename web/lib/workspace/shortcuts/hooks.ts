"use client";

import { useEffect, useRef } from "react";

import { useActions, useLatest } from "../frame/actions";
import { workspaceActions, type WorkspaceActionsState } from "./actions";
import { startScheduleTick } from "./schedule";
import { installWorkspaceShortcuts, type ShortcutFrame } from "./shortcuts";

/**
 * Binds the workspace window's shortcuts and (on the desktop) the application menu's events for
 * as long as the calling component is mounted. The frame state may change on every render; the
 * bindings always read the latest.
 */
export function useWorkspaceShortcuts(frame: ShortcutFrame): void {
  const latest = useRef(frame);
  latest.current = frame;
  const isDesktop = frame.isDesktop;
  useEffect(() => installWorkspaceShortcuts(() => latest.current), [isDesktop]);
}

/** Registers the window's own actions (close tab, split, print, select all) over the latest state. */
export function useWorkspaceActions(state: WorkspaceActionsState): void {
  const latest = useLatest(state);
  useActions(() => workspaceActions(() => latest.current));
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
