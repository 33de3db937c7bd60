// The window's one subscription to "reminders://changed" (the reminder commands and the desktop
// store's observer send it): every event refreshes the reminder and calendar queries and calls
// the followers. Views hold it while mounted, background watchers follow it; however many hold
// it, one listener runs.
import type { QueryClient } from "@tanstack/react-query";

import { isDesktop, onRemindersChanged } from "@/lib/client";

let holders = 0;
let stop: (() => void) | null = null;
const clients = new Map<QueryClient, number>();
const followers = new Set<() => void>();

function refresh(): void {
  for (const queryClient of clients.keys()) {
    void queryClient.invalidateQueries({ queryKey: ["reminders"] });
    void queryClient.invalidateQueries({ queryKey: ["calendar"] });
  }
  for (const follower of [...followers]) {
    try {
      follower();
    } catch {
      // one follower's fault reaches no other
    }
  }
}

function release(): void {
  holders -= 1;
  if (holders === 0 && stop) {
    stop();
    stop = null;
  }
}

/** Takes one hold of the store's subscription; answers its release (once), which calls `onRelease` first. */
function hold(onRelease: () => void): () => void {
  holders += 1;
  if (!stop) stop = onRemindersChanged(refresh);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    onRelease();
    release();
  };
}

/** Holds the subscription for `queryClient` (desktop only); answers the release. */
export function holdRemindersChanged(queryClient: QueryClient): () => void {
  if (!isDesktop()) return () => {};
  clients.set(queryClient, (clients.get(queryClient) ?? 0) + 1);
  return hold(() => {
    const n = (clients.get(queryClient) ?? 1) - 1;
    if (n <= 0) clients.delete(queryClient);
    else clients.set(queryClient, n);
  });
}

/** Calls `follower` on every store change while held (desktop only); answers the release. */
export function followRemindersChanged(follower: () => void): () => void {
  if (!isDesktop()) return () => {};
  const own = () => follower();
  followers.add(own);
  return hold(() => followers.delete(own));
}
