// The briefing for the views: the store of a workspace, whether it is unread and whether a run goes on.
import { useCallback, useSyncExternalStore } from "react";

import { subscribeStoreChange } from "@/lib/client";

import { EMPTY_TREND, TREND_CHANGED, coerceTrend, trendKey, type TrendStore } from "./model";

let cache: { key: string; text: string | null; value: TrendStore } | null = null;

function read(root: string): TrendStore {
  if (!root) return EMPTY_TREND;
  const key = trendKey(root);
  let text: string | null = null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return EMPTY_TREND;
  }
  if (cache && cache.key === key && cache.text === text) return cache.value;
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  cache = { key, text, value: coerceTrend(parsed) };
  return cache.value;
}

export function useTrendStore(root: string): TrendStore {
  const subscribe = useCallback((l: () => void) => subscribeStoreChange(TREND_CHANGED, root, l), [root]);
  return useSyncExternalStore(
    subscribe,
    () => read(root),
    () => EMPTY_TREND,
  );
}
