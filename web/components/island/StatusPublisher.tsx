"use client";
// The main window's publisher of the island status: built from the window's live data on every
// change, sent to the island at most once per 250 ms and only when its content changed.
import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";

import { RUN_KINDS, useAiRuns, useDecisions, type RunKind } from "@/lib/agents";
import { islandUpdate } from "@/lib/client";
import { activeTurns, subscribeTurns } from "@/lib/discord";
import { loadTaskRunLogs } from "@/lib/git";
import { useOntologyRunState, useSchemaRunState } from "@/lib/graph";
import { buildIslandStatus, createStatusPublisher, type StatusPublisher as Publisher } from "@/lib/island";
import { normalizeRoot } from "@/lib/paths";
import { sessionRegistry } from "@/lib/terminal";
import { displayName, useWorkspaceStore, type BodyPanelProps } from "@/lib/workspace";

const runLabel = (kind: string) => RUN_KINDS[kind as RunKind]?.label ?? kind;

export function StatusPublisher({ root, isDesktop }: BodyPanelProps) {
  const ontology = useOntologyRunState();
  const schema = useSchemaRunState();
  const { runs } = useAiRuns(root);
  const { pendingCount } = useDecisions(root);
  const turns = useSyncExternalStore(subscribeTurns, activeTurns, activeTurns);
  const terminals = useSyncExternalStore(sessionRegistry.subscribe, sessionRegistry.list, sessionRegistry.list);
  const { recents, workspaceTabs, folders } = useWorkspaceStore();
  const publisher = useRef<Publisher | null>(null);

  const nameOf = useMemo(() => {
    const known = new Map<string, string>();
    for (const e of [...recents, ...workspaceTabs, ...folders]) if (e.name) known.set(normalizeRoot(e.root), e.name);
    return (r: string) => known.get(normalizeRoot(r)) ?? displayName(r);
  }, [recents, workspaceTabs, folders]);

  // the task runs' logs have no change event of their own: read again with the run log
  const runningTaskRuns = useMemo(() => Object.values(loadTaskRunLogs(root)).filter((l) => l.status === "running").length, [root, runs]);

  useEffect(() => {
    if (!isDesktop) return;
    const p = createStatusPublisher((status) => void islandUpdate(status));
    publisher.current = p;
    return () => {
      p.stop();
      publisher.current = null;
    };
  }, [isDesktop]);

  useEffect(() => {
    publisher.current?.offer(
      buildIslandStatus({
        root,
        nameOf,
        ontology: ontology.phase === "running" ? { done: ontology.done, total: ontology.total } : null,
        schema: schema.phase === "running" ? { done: schema.done, total: schema.total } : null,
        runs,
        runLabel,
        runningTaskRuns,
        pendingDecisions: pendingCount,
        discord: turns,
        terminals,
        now: Date.now(),
      }),
    );
  });
  return null;
}
