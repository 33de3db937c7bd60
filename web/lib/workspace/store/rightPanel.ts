// Which panel the window's right side shows, one at a time: the document tools in the right
// panel ("document"), or a side panel of a feature, by its id.
import { useSyncExternalStore } from "react";

export type RightSide = string;

let open: RightSide | null = null;
const listeners = new Set<() => void>();

export function rightPanel(): RightSide | null {
  return open;
}

export function setRightPanel(panel: RightSide | null): void {
  if (panel === open) return;
  open = panel;
  for (const l of [...listeners]) l();
}

/** Opens the panel, or closes it when it is the one open. */
export function toggleRightPanel(panel: RightSide): void {
  setRightPanel(open === panel ? null : panel);
}

export function subscribeRightPanel(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function useRightPanel(): RightSide | null {
  return useSyncExternalStore(subscribeRightPanel, rightPanel, () => null);
}
