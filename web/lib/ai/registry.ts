// A small list of registered entries with change listeners, for the face's registries (the
// face imports no other subsystem, so it keeps its own).
export interface Entries<T> {
  add(entry: T): () => void;
  list(): readonly T[];
  subscribe(listener: () => void): () => void;
}

export function entries<T>(): Entries<T> {
  let list: readonly T[] = [];
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((l) => l());
  return {
    add(entry) {
      list = [...list, entry];
      changed();
      return () => {
        if (!list.includes(entry)) return;
        list = list.filter((e) => e !== entry);
        changed();
      };
    },
    list: () => list,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
