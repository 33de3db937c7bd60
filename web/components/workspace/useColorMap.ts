"use client";

import { useCallback, useSyncExternalStore } from "react";

import { type ColorMap, readColorMap, setColor, subscribeColorMap } from "@/lib/workspace/store/colors";

const EMPTY: ColorMap = {};
const cache = new Map<string, { text: string; map: ColorMap }>();

function snapshot(storageKey: string): ColorMap {
  const map = readColorMap(storageKey);
  const text = JSON.stringify(map);
  const hit = cache.get(storageKey);
  if (hit && hit.text === text) return hit.map;
  cache.set(storageKey, { text, map });
  return map;
}

/** The colour map under `storageKey` and its setter; re-renders when it changes. */
export function useColorMap(storageKey: string): [ColorMap, (key: string, color: string | null) => void] {
  const map = useSyncExternalStore(
    useCallback((cb: () => void) => subscribeColorMap(storageKey, cb), [storageKey]),
    () => snapshot(storageKey),
    () => EMPTY,
  );
  const set = useCallback((key: string, color: string | null) => setColor(storageKey, key, color), [storageKey]);
  return [map, set];
}
