// What the focus agenda asks of the application: the workspace's chosen AI profile (credentials
// loaded from the keyring first), whether a CLI agent can run a task there, and the queue of the
// automatic start that a confirmed plan's task joins.
import type { FocusHost } from "@/lib/agents";
import { isDesktop } from "@/lib/client";
import { callSettings, isCliProvider, isUsableProfile, openSettings, prepareCredentials, readAiSettings, selectedProfile } from "@/lib/settings";

import { queueTaskStart } from "./taskRuns";

export const focusHost: FocusHost = {
  async callSettings(root) {
    await prepareCredentials(root).catch(() => undefined);
    const settings = callSettings(readAiSettings(root));
    return settings.provider ? settings : null;
  },
  canRunTasks(root) {
    if (!isDesktop() || !root) return false;
    const p = selectedProfile(readAiSettings(root));
    return !!p?.provider && isUsableProfile(p) && isCliProvider(p.provider);
  },
  queueTask: queueTaskStart,
  openSettings: (tab) => openSettings(tab ?? "ai"),
};
