// A list that features add entries to from their own folders and the frame reads. Entries are
// keyed by id: registering an id again replaces the earlier entry in place. Listeners hear every
// change; `version` counts them, so a view can start over when the list changes under it.
import { useSyncExternalStore } from "react";

export interface Registry<T extends { id: string }> {
  /** Adds (or replaces) the entry; answers the function that takes it out again. */
  register(entry: T): () => void;
  /** The entries, in the order the registry keeps them. */
  list(): readonly T[];
  get(id: string): T | undefined;
  subscribe(listener: () => void): () => void;
  version(): number;
}

/** A registry whose `list()` is sorted by `compare` (stable: equal entries keep their arrival order). */
export function createRegistry<T extends { id: string }>(compare?: (a: T, b: T) => number): Registry<T> {
  let entries: T[] = [];
  let sorted: readonly T[] = [];
  let version = 0;
  const listeners = new Set<() => void>();
  const changed = () => {
    sorted = compare ? [...entries].sort(compare) : [...entries];
    version++;
    for (const l of [...listeners]) l();
  };
  return {
    register(entry) {
      const at = entries.findIndex((e) => e.id === entry.id);
      entries = at < 0 ? [...entries, entry] : entries.map((e, i) => (i === at ? entry : e));
      changed();
      return () => {
        if (!entries.includes(entry)) return;
        entries = entries.filter((e) => e !== entry);
        changed();
      };
    },
    list: () => sorted,
    get: (id) => entries.find((e) => e.id === id),
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    version: () => version,
  };
}

/** The registry's entries, re-rendering the caller when they change. */
export function useRegistry<T extends { id: string }>(registry: Registry<T>): readonly T[] {
  return useSyncExternalStore(registry.subscribe, registry.list, registry.list);
}

/** By `order`, then by id. */
export function byOrder<T extends { id: string; order?: number }>(a: T, b: T): number {
  return (a.order ?? 0) - (b.order ?? 0) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}
