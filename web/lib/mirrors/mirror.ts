// The two mirrors' decisions on each change of their signature, apart from React: what the
// workspace window's effects run.
import type { GraphClient } from "@/lib/graph";

import { buildAgentGraph } from "./agentGraph";
import type { AgentHubData, ReferenceInputs } from "./inputs";
import { buildReferenceProjection } from "./projection";
import type { Cancelled, MirrorScheduler } from "./schedule";

export type MirrorClient = Pick<GraphClient, "open" | "ingestAgentGraph" | "ingestReferenceGraph">;

/**
 * The agent mirror. The first signature seen for a root is what the hub held when the window
 * opened, which the graph already has: it is kept, not sent. Later changes send the whole graph
 * of the hub as it is when the wait ends.
 */
export function agentMirrorChanged(
  scheduler: MirrorScheduler,
  client: MirrorClient,
  change: { root: string; enabled: boolean; signature: string; hub: () => AgentHubData },
): void {
  const { root, enabled, signature } = change;
  scheduler.cancel();
  if (!enabled || root === "") return;
  const last = scheduler.sent(root);
  if (last === undefined) return scheduler.markSent(root, signature);
  if (last === signature) return;
  scheduler.schedule(root, signature, async (cancelled) => {
    await client.open(root);
    if (cancelled()) return;
    await client.ingestAgentGraph(root, buildAgentGraph(change.hub()), true);
  });
}

export interface ReferenceChange {
  mainRoot: string;
  enabled: boolean;
  /** How many workspace roots there are, and whether every listing of each has been read. */
  roots: number;
  ready: boolean;
  signature: string;
  /** Reads what the projection is built from (mind maps, reminders); may fail. */
  gather: (cancelled: Cancelled) => Promise<ReferenceInputs>;
  /** After a projection went in: the cached dangling lists of the root are stale. */
  onSent: () => void;
}

/** The reference mirror: sends once every listing is in, and whenever its signature changes. */
export function referenceMirrorChanged(scheduler: MirrorScheduler, client: MirrorClient, change: ReferenceChange): void {
  const { mainRoot, signature } = change;
  scheduler.cancel();
  if (!change.enabled || mainRoot === "" || change.roots === 0 || !change.ready) return;
  if (scheduler.sent(mainRoot) === signature) return;
  scheduler.schedule(mainRoot, signature, async (cancelled) => {
    const input = await change.gather(cancelled);
    if (cancelled()) return;
    const projection = buildReferenceProjection(input);
    await client.open(mainRoot);
    if (cancelled()) return;
    await client.ingestReferenceGraph(mainRoot, projection, true, signature);
    if (!cancelled()) change.onSent();
  });
}
