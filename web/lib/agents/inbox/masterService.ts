// The master cycle on its schedule: 8 s after a workspace opens and every 420 s, while the master
// agent is switched on and no inbox analysis runs; a cycle whose cards are those of the last one
// adds nothing; new cards reach the inbox (its toast and badge) and, when switched on, the
// desktop's notifications.
import type { ModelCallSettings } from "@/lib/ai";
import { notify } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";

import type { HubModel } from "../master";
import { agentSwitches, inboxHost } from "./host";
import { CYCLE_EVERY_MS, CYCLE_FIRST_MS, runCycle } from "./masterCycle";
import { ingestRecommendations, isInboxRunning } from "./service";
import { gatherSnapshot, type InboxSnapshot } from "./snapshot";

const lastSignature = new Map<string, string>();

export interface CycleNowOptions {
  now?: number;
  settings?: ModelCallSettings | null;
  model?: HubModel;
  snapshot?: InboxSnapshot;
}

/** The notification of new master cards: the workspace's name, the first three titles numbered. */
export function masterNotification(workspaceName: string, titles: readonly string[]): { title: string; body: string } {
  return {
    title: translate(currentLang(), "master.notify.title", { name: workspaceName }),
    body: titles
      .slice(0, 3)
      .map((t, i) => `${i + 1}. ${t}`)
      .join("\n"),
  };
}

/** One scheduled cycle of `root`: answers how many of its cards are new in the inbox (0 when skipped or unchanged). */
export async function cycleNow(root: string, options: CycleNowOptions = {}): Promise<number> {
  const switches = agentSwitches(root);
  if (!root || !switches.masterAgentEnabled || isInboxRunning(root)) return 0;
  const now = options.now ?? Date.now();
  const settings =
    options.settings !== undefined
      ? options.settings
      : ((await inboxHost()
          ?.callSettings(root)
          .catch(() => null)) ?? null);
  const snapshot = options.snapshot ?? (await gatherSnapshot(root, now));
  const result = await runCycle({
    snapshot,
    settings,
    now,
    ...(options.model ? { model: options.model } : {}),
    options: {
      enabled: switches.masterAgentEnabled,
      memoryEnabled: switches.masterMemoryEnabled,
      compact: switches.masterMemoryCompactContext,
      ...(switches.masterAgentPersona ? { persona: switches.masterAgentPersona } : {}),
    },
  });
  if (!result || lastSignature.get(root) === result.signature) return 0;
  lastSignature.set(root, result.signature);
  const fresh = ingestRecommendations(root, result.recommendations, now);
  if (fresh > 0 && switches.masterNotifySystem) {
    const n = masterNotification(
      snapshot.workspaceName,
      result.recommendations.map((r) => r.title),
    );
    void notify(n.title, n.body).catch(() => false);
  }
  return fresh;
}

/** Starts the cycle of an opened workspace; answers its stop. */
export function startMasterCycle(root: string): () => void {
  lastSignature.delete(root);
  let busy = false;
  const tick = () => {
    if (busy) return;
    busy = true;
    void cycleNow(root)
      .catch(() => 0)
      .finally(() => {
        busy = false;
      });
  };
  let interval: ReturnType<typeof setInterval> | null = null;
  const first = setTimeout(() => {
    tick();
    interval = setInterval(tick, CYCLE_EVERY_MS);
  }, CYCLE_FIRST_MS);
  return () => {
    clearTimeout(first);
    if (interval) clearInterval(interval);
    lastSignature.delete(root);
  };
}

/** Forgets the last cycles' signatures (tests). */
export function resetMasterCycles(): void {
  lastSignature.clear();
}
