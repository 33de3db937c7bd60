// Whether the inbox shows the Trend tab (the briefing switched on), whether it is unread, and the
// marking as seen while it is open.
import { useCallback, useEffect, useSyncExternalStore } from "react";

import { isUnread, markTrendSeen, trendEnabled, useTrendStore } from "@/lib/agents";
import { subscribeStoreChange } from "@/lib/client";

export function useTrendTab(root: string, open: boolean): { shown: boolean; unread: boolean } {
  const store = useTrendStore(root);
  const subscribe = useCallback((l: () => void) => subscribeStoreChange("orvane:settings-changed", root, l), [root]);
  const shown = useSyncExternalStore(
    subscribe,
    () => !!root && trendEnabled(root),
    () => false,
  );
  const unread = isUnread(store);
  useEffect(() => {
    if (open && unread) markTrendSeen(root);
  }, [open, unread, root]);
  return { shown, unread };
}
