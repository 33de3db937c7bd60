// Thin wrappers over the desktop's own windows and settings: the login item, the island and the
// sticky note. Off the desktop, or while the shell has no such window yet, each does nothing or
// answers its neutral value.
import type { CommandName } from "@/lib/commands.generated";

import { invoke, isBuilt, isDesktop, listenScoped } from "./shell";

/** Turns starting at login on or off; a failure reaches the caller. Nothing off the desktop. */
export async function setLoginItem(enabled: boolean): Promise<void> {
  if (!isDesktop()) return;
  await invoke("set_autostart", { enabled });
}

/** Whether the application starts at login; false off the desktop or when the query fails. */
export async function isLoginItemEnabled(): Promise<boolean> {
  if (!isDesktop()) return false;
  try {
    return (await invoke("is_autostart_enabled")) === true;
  } catch {
    return false;
  }
}

/** On the desktop with the command built. */
const can = (cmd: CommandName) => isDesktop() && isBuilt(cmd);

async function islandCommand(cmd: CommandName, run: () => Promise<unknown>, failure: string): Promise<void> {
  if (!can(cmd)) return;
  try {
    await run();
  } catch (error) {
    console.error(failure, error);
  }
}

export function islandShow(): Promise<void> {
  return islandCommand("island_show", () => invoke("island_show"), "[island] show failed:");
}

export function islandUpdate(status: unknown): Promise<void> {
  return islandCommand("island_update", () => invoke("island_update", { status }), "[island] update failed:");
}

export function islandSetSize(width: number, height: number): Promise<void> {
  return islandCommand("island_set_size", () => invoke("island_set_size", { width, height }), "[island] resize failed:");
}

export function islandOpenMain(): Promise<void> {
  return islandCommand("island_open_main", () => invoke("island_open_main"), "[island] open-main failed:");
}

/** Reads a raw island status into its record, or null when it is not one. */
export type IslandStatusReader<T> = (raw: unknown) => T | null;

/** The island's current status through `read`; null off the desktop or when the query fails. */
export async function islandStatus<T>(read: IslandStatusReader<T>): Promise<T | null> {
  if (!can("island_status")) return null;
  try {
    return read(await invoke("island_status"));
  } catch {
    return null;
  }
}

/** Passes on every "island://status" payload that `read` accepts; returns the unsubscribe function. */
export function onIslandStatus<T>(read: IslandStatusReader<T>, handler: (status: T) => void): () => void {
  return listenScoped<unknown>("island://status", (payload) => {
    const status = read(payload);
    if (status !== null) handler(status);
  });
}

export function onIslandOutsideClick(handler: () => void): () => void {
  return listenScoped("island://outside-click", () => handler());
}

export interface IslandMetrics {
  top: number;
  notchWidth: number;
}

const numberOr0 = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The island's placement metrics; each missing or non-number field reads as 0. */
export async function islandMetrics(): Promise<IslandMetrics> {
  if (!can("island_metrics")) return { top: 0, notchWidth: 0 };
  try {
    const raw = (await invoke("island_metrics")) as { top?: unknown; notchWidth?: unknown } | null;
    return { top: numberOr0(raw?.top), notchWidth: numberOr0(raw?.notchWidth) };
  } catch (error) {
    console.error("[island] metrics failed:", error);
    return { top: 0, notchWidth: 0 };
  }
}

/** The size of the browser's sticky-note pop-up (without the window frame). */
export function stickyNotePopupSize(collapsed: boolean, expandedWidth: number, expandedHeight: number) {
  return collapsed ? { width: 168, height: 44 } : { width: Math.max(280, expandedWidth), height: Math.max(240, expandedHeight) };
}

/** Collapses or expands the sticky-note window (a pop-up window in a browser). */
export async function setStickyNoteCollapsed(collapsed: boolean, expandedWidth: number, expandedHeight: number): Promise<void> {
  if (isDesktop()) {
    if (!isBuilt("set_sticky_note_window_collapsed")) return;
    await invoke("set_sticky_note_window_collapsed", { collapsed, expandedWidth, expandedHeight }).catch(() => {});
    return;
  }
  try {
    const frame = Math.max(0, window.outerHeight - window.innerHeight);
    const { width, height } = stickyNotePopupSize(collapsed, expandedWidth, expandedHeight);
    window.resizeTo(width, height + frame);
  } catch {
    // a window the page may not resize
  }
}

/** Closes the sticky-note window (the pop-up itself in a browser). */
export async function closeStickyNote(): Promise<void> {
  if (isDesktop()) {
    if (!isBuilt("close_sticky_note_window")) return;
    await invoke("close_sticky_note_window").catch(() => {});
    return;
  }
  window.close();
}

/** Calls `handler` with the payload of every "reminders://changed" event (desktop only). */
export function onRemindersChanged(handler: (payload: unknown) => void): () => void {
  return listenScoped("reminders://changed", handler);
}

/** The text key for "show in the system's file manager", by the platform the user agent names. */
export function revealLabel(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): string {
  if (/Windows/.test(userAgent)) return "reveal.explorer";
  if (/Linux/.test(userAgent) && !/Android/.test(userAgent)) return "reveal.fileManager";
  return "reveal.finder";
}
