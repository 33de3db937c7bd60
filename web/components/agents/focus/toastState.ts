// Whether the focus toast is open (one per window).
import { useSyncExternalStore } from "react";

let open = false;
const watchers = new Set<() => void>();
const subscribe = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};

export function setFocusToastOpen(next: boolean): void {
  if (open === next) return;
  open = next;
  [...watchers].forEach((w) => w());
}

export const useFocusToastOpen = () =>
  useSyncExternalStore(
    subscribe,
    () => open,
    () => false,
  );
