// The two mirrors' decisions on each change of their signature, apart from React: what the
// workspace window's effects run.
import type { GraphClient } from "@/lib/graph";

import { buildAgentGraph } from "./agentGraph";
import type { AgentHubData } from "./inputs";
import { collectRecordsPart, projectionRoots, type RecordsInputs } from "./recordsPart";
import type { Cancelled, MirrorScheduler } from "./schedule";

export type MirrorClient = Pick<GraphClient, "open" | "ingestAgentGraph" | "ingestReferenceWorkspace">;

/**
 * The agent mirror. The first signature seen for a root is what the hub held when the window
 * opened, which the graph already has: it is kept, not sent. Later changes send the whole graph
 * of the hub as it is when the wait ends. `refill` (the database has just been opened, and may
 * be a new or rebuilt one) sends the hub whatever was sent before.
 */
export function agentMirrorChanged(
  scheduler: MirrorScheduler,
  client: MirrorClient,
  change: { root: string; enabled: boolean; signature: string; hub: () => AgentHubData; refill?: boolean },
): void {
  const { root, enabled, signature } = change;
  scheduler.cancel();
  if (!enabled || root === "") return;
  if (change.refill) scheduler.forget(root);
  const last = scheduler.sent(root);
  if (last === undefined && !change.refill) return scheduler.markSent(root, signature);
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
  gather: (cancelled: Cancelled) => Promise<RecordsInputs>;
  /** After a projection went in: the cached dangling lists of the root are stale. */
  onSent: () => void;
  /** The database has just been opened (it may be a new or rebuilt one): send even if unchanged. */
  refill?: boolean;
}

/**
 * The reference mirror: sends once every listing is in, and whenever its signature changes. The
 * window sends the records' part; the back end adds the notes' links from its link index and
 * writes what changed.
 */
export function referenceMirrorChanged(scheduler: MirrorScheduler, client: MirrorClient, change: ReferenceChange): void {
  const { mainRoot, signature } = change;
  scheduler.cancel();
  if (change.refill) scheduler.forget(mainRoot);
  if (!change.enabled || mainRoot === "" || change.roots === 0 || !change.ready) return;
  if (scheduler.sent(mainRoot) === signature) return;
  scheduler.schedule(mainRoot, signature, async (cancelled) => {
    const input = await change.gather(cancelled);
    if (cancelled()) return;
    const part = collectRecordsPart(input);
    await client.open(mainRoot);
    if (cancelled()) return;
    await client.ingestReferenceWorkspace(mainRoot, projectionRoots(input.roots), part, true, signature);
    if (!cancelled()) change.onSent();
  });
}
