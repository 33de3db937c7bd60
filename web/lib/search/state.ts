// Whether the workspace search and the find bar are open: one small store each, read by the
// window's actions (to open them, and to leave Ctrl+F alone while either is open) and by their views.
import { useSyncExternalStore } from "react";

export interface Flag {
  get(): boolean;
  set(value: boolean): void;
  subscribe(listener: () => void): () => void;
}

function flag(): Flag {
  let value = false;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      if (next === value) return;
      value = next;
      for (const l of [...listeners]) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export const globalSearchOpen = flag();
export const findBarOpen = flag();

export function useFlag(f: Flag): boolean {
  return useSyncExternalStore(f.subscribe, f.get, f.get);
}
