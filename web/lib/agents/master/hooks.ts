// The views' reading of the master's memory (re-read on a local change, on a copy applied from the
// file and on another window's write), and of the memory-context switch of the workspace's
// settings, which the settings hand in (the agents cannot reach them directly).
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { subscribeStoreChange } from "@/lib/client";

import {
  MEMORY_APPLIED,
  MEMORY_CHANGED,
  clearMemory,
  forgetMemory,
  memoryKey,
  memoryStats,
  readMemory,
  type MasterMemory,
  type MemoryStats,
} from "./memory";

export interface MasterMemoryView {
  memory: MasterMemory;
  stats: MemoryStats;
  forget: (id: string) => boolean;
  clear: () => boolean;
}

/** The stored memory of a root with its size figures, forget and clear. */
export function useMasterMemory(root: string): MasterMemoryView {
  const [state, setState] = useState(() => ({ root, memory: readMemory(root) }));
  useEffect(() => {
    const reread = () => setState({ root, memory: readMemory(root) });
    reread();
    const offs = [MEMORY_CHANGED, MEMORY_APPLIED].map((name) => subscribeStoreChange(name, root, reread));
    const onStorage = (e: StorageEvent) => {
      if (e.key === memoryKey(root)) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      offs.forEach((off) => off());
      window.removeEventListener("storage", onStorage);
    };
  }, [root]);
  const memory = state.root === root ? state.memory : readMemory(root);
  const stats = useMemo(() => memoryStats(memory), [memory]);
  const forget = useCallback((id: string) => forgetMemory(root, id), [root]);
  const clear = useCallback(() => clearMemory(root), [root]);
  return { memory, stats, forget, clear };
}

/** Reads and writes `masterMemoryCompactContext` of a root's settings. */
export interface MemoryContextSetting {
  read(root: string): boolean;
  write(root: string, compact: boolean): void;
  subscribe(root: string, listener: () => void): () => void;
}

let setting: MemoryContextSetting | null = null;
const listeners = new Set<() => void>();

/** The settings hand in the switch; answers the function that takes it back. */
export function provideMemoryContextSetting(next: MemoryContextSetting): () => void {
  setting = next;
  listeners.forEach((l) => l());
  return () => {
    if (setting !== next) return;
    setting = null;
    listeners.forEach((l) => l());
  };
}

const subscribeProvided = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};

/**
 * Whether prompts get the compact memory context, and its setter; null while no settings are
 * provided (the switch is then not shown).
 */
export function useMemoryCompactContext(root: string): [boolean, (compact: boolean) => void] | null {
  const provided = useSyncExternalStore(
    subscribeProvided,
    () => setting,
    () => setting,
  );
  const subscribe = useCallback((l: () => void) => (provided ? provided.subscribe(root, l) : () => {}), [provided, root]);
  const read = useCallback(() => (provided ? provided.read(root) : false), [provided, root]);
  const compact = useSyncExternalStore(subscribe, read, read);
  const write = useCallback((value: boolean) => provided?.write(root, value), [provided, root]);
  return provided ? [compact, write] : null;
}
