/** Window events by which stores announce changes; they stay inside the window. */

export type StoreChangeDetail = { root: string } & Record<string, unknown>;

/** "orvane:<store>-changed": the local copy of a workspace-wide store changed. */
export function changedEvent(store: string): string {
  return `orvane:${store}-changed`;
}

/** "orvane:<store>-applied": a newer copy from the workspace's `.orvane` file was applied. */
export function appliedEvent(store: string): string {
  return `orvane:${store}-applied`;
}

/** Stores mirrored to `.orvane` files; each has a changed and an applied event. */
export const SYNCED_STORES = [
  "settings",
  "agent-inbox",
  "agent-activity",
  "workspace-info",
  "team",
  "favorites",
  "shares",
  "goals",
  "tasks",
  "schedules",
  "decisions",
  "orchestration-runs",
  "link-digest",
  "skills",
  "workflows",
  "comments",
  "master-memory",
] as const;

export const STORE_EVENTS = {
  bookmarksChanged: "orvane:bookmarks-changed",
  aiRunLogChanged: "orvane:ai-run-log-changed",
  pendingChanges: "orvane:pending-changes",
  workTrendChanged: "orvane:work-trend-changed",
  commentCreated: "orvane:comment-created",
} as const;

/** Device-wide settings events; they carry no detail. */
export const SETTINGS_EVENTS = {
  sshProfilesChanged: "orvane:ssh-profiles-changed",
  terminalThemeChanged: "orvane:terminal-theme-changed",
  systemStatsSettings: "orvane:system-stats-settings",
  aiRunLogSettingsChanged: "orvane:ai-run-log-settings-changed",
  discordBotTokenChanged: "orvane:discord-bot-token-changed",
} as const;

/** Dispatches `name` with the detail {root, ...extra}; nothing happens for an empty root. */
export function dispatchStoreChange(name: string, root: string, extra?: Record<string, unknown>): void {
  if (!root) return;
  window.dispatchEvent(new CustomEvent<StoreChangeDetail>(name, { detail: { ...extra, root } }));
}

/** Calls `callback` for each `name` event whose root equals `root` exactly. */
export function subscribeStoreChange(name: string, root: string, callback: () => void): () => void {
  if (!root) return () => {};
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<StoreChangeDetail | undefined>).detail;
    if (detail && detail.root === root) callback();
  };
  window.addEventListener(name, onEvent);
  return () => window.removeEventListener(name, onEvent);
}

/** Dispatches a device-wide settings event (no detail). */
export function dispatchSettingsEvent(name: string): void {
  window.dispatchEvent(new Event(name));
}
