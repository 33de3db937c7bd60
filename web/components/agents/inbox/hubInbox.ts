// The hub's inbox: the panel, embedded in "AI Advising", and the number of pending suggestions
// its navigation, stage bar and rail badge show.
import { INBOX_APPLIED, INBOX_CHANGED, pendingOf, readInbox, suppressedToday, type HubInbox } from "@/lib/agents";
import { subscribeStoreChange } from "@/lib/client";

import { InboxPanel } from "./InboxPanel";

export const hubInbox: HubInbox = {
  Panel: InboxPanel,
  pendingCount: (root) => pendingOf(readInbox(root).suggestions, suppressedToday(root)).length,
  subscribe(root, listener) {
    const offs = [INBOX_CHANGED, INBOX_APPLIED].map((name) => subscribeStoreChange(name, root, listener));
    return () => offs.forEach((off) => off());
  },
};
