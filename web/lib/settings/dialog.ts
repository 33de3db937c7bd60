// Whether the settings dialog is open, and on which tab it opens.
import { useSyncExternalStore } from "react";

export const SETTINGS_TABS = ["ai", "local", "transcribe", "automation", "notify", "attachments", "interface", "language", "dev"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

type DialogState = { open: false } | { open: true; tab: SettingsTab };

let state: DialogState = { open: false };
const listeners = new Set<() => void>();

function set(next: DialogState): void {
  state = next;
  for (const l of [...listeners]) l();
}

export function openSettings(tab: SettingsTab = "ai"): void {
  set({ open: true, tab });
}

export function closeSettings(): void {
  if (state.open) set({ open: false });
}

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => void listeners.delete(l);
};
const snapshot = () => state;

export function useSettingsDialog(): DialogState {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
