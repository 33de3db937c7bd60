// Whether the getting-started panel is open, and whether the activity bar offers its button.
// One panel for the window; the frame's body panel decides both from the workspace's state.
import { useSyncExternalStore } from "react";

let state = { open: false, button: false };
const listeners = new Set<() => void>();

function set(next: Partial<typeof state>): void {
  const merged = { ...state, ...next };
  if (merged.open === state.open && merged.button === state.button) return;
  state = merged;
  for (const l of [...listeners]) l();
}

export function subscribeOnboardingPanel(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export const onboardingPanelOpen = () => state.open;
export const onboardingButtonShown = () => state.button;

export const setOnboardingPanelOpen = (open: boolean) => set({ open });
export const toggleOnboardingPanel = () => set({ open: !state.open });
export const setOnboardingButtonShown = (button: boolean) => set({ button });

export function useOnboardingPanelOpen(): boolean {
  return useSyncExternalStore(subscribeOnboardingPanel, onboardingPanelOpen, () => false);
}
