// Whether the settings dialog is open, and on which section (a registered section's id) it opens.
import { useSyncExternalStore } from "react";

type DialogState = { open: false } | { open: true; tab: string };

let state: DialogState = { open: false };
const listeners = new Set<() => void>();

function set(next: DialogState): void {
  state = next;
  for (const l of [...listeners]) l();
}

/** Opens the dialog on a section; the first registered one when none is given or it is not there. */
export function openSettings(tab = "ai"): void {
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
