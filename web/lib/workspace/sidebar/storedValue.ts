// A local-storage value that hooks of this window follow: every write through here announces
// the key, other windows are heard through the storage event, and a hook's value keeps its
// identity while the stored text is the same.
import { useCallback, useSyncExternalStore } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";

const listeners = new Map<string, Set<() => void>>();

/** Tells this window's hooks of `key` that its value changed. */
export function bumpStored(key: string): void {
  for (const l of listeners.get(key) ?? []) l();
}

function subscribeKey(key: string, cb: () => void): () => void {
  let set = listeners.get(key);
  if (!set) listeners.set(key, (set = new Set()));
  set.add(cb);
  const onStorage = (e: StorageEvent) => {
    if (e.key === key || e.key === null) cb();
  };
  window.addEventListener("storage", onStorage);
  return () => {
    set.delete(cb);
    window.removeEventListener("storage", onStorage);
  };
}

function rawText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

const snapshots = new Map<string, { text: string | null; value: unknown }>();

/** A hook over the value read from `key`; the value keeps its identity while the stored text is the same. */
export function useStored<T>(key: string, read: (key: string) => T): T {
  return useSyncExternalStore(
    useCallback((cb: () => void) => subscribeKey(key, cb), [key]),
    () => {
      const text = rawText(key);
      const hit = snapshots.get(key);
      if (hit && hit.text === text) return hit.value as T;
      const value = read(key);
      snapshots.set(key, { text, value });
      return value;
    },
    () => read(key),
  );
}

/** Stores `value` as JSON with the quota-tolerant write (a failure is silent) and announces it. */
export function writeStored(key: string, value: unknown): void {
  writeTolerant(key, JSON.stringify(value));
  bumpStored(key);
}

/** Stores `value` as JSON and announces it; a storage failure reaches the caller. */
export function writeStoredStrict(key: string, value: unknown): void {
  jsonStorage.set(key, value);
  bumpStored(key);
}
