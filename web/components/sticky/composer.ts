// Whether the sticky note's composer is open, and beside which rail button.
import { useSyncExternalStore } from "react";

export interface ComposerAnchor {
  right: number;
  bottom: number;
}

let anchor: ComposerAnchor | null = null;
const listeners = new Set<() => void>();
const emit = () => listeners.forEach((l) => l());

export const composer = {
  get: () => anchor,
  toggle(button?: HTMLElement) {
    if (anchor) anchor = null;
    else {
      const box = button?.getBoundingClientRect();
      anchor = { right: box?.right ?? 48, bottom: box?.bottom ?? window.innerHeight - 8 };
    }
    emit();
  },
  close() {
    if (!anchor) return;
    anchor = null;
    emit();
  },
  subscribe(l: () => void) {
    listeners.add(l);
    return () => void listeners.delete(l);
  },
};

export const useComposer = () => useSyncExternalStore(composer.subscribe, composer.get, () => null);

/** The popover's place: 8 px right of the button, its bottom at the button's bottom, at least 8 px above the window's. */
export function composerPlace(a: ComposerAnchor, windowHeight: number): { left: number; bottom: number } {
  return { left: a.right + 8, bottom: Math.max(8, windowHeight - a.bottom) };
}
