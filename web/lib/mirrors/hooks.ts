// The two mirror effects that the workspace window keeps mounted for its main root.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef } from "react";

import { graphClient, graphKeys, useGraphDatabaseOpenings } from "@/lib/graph";
import { normalizeRoot } from "@/lib/paths";
import { useMultiFolderData } from "@/lib/workspace";

import { gatherReferenceInputs, type ReferenceRecords, type ReminderListReader } from "./gather";
import type { AgentHubData } from "./inputs";
import { agentMirrorChanged, referenceMirrorChanged } from "./mirror";
import { createMirrorScheduler } from "./schedule";
import { agentGraphSignature, referenceSignature, type RootQueryState } from "./signature";
import { referenceScheduler, rememberReferenceSources } from "./update";

const agentScheduler = createMirrorScheduler();

/** True on the first render after the database of `root` was opened (again). */
function useJustOpened(root: string): { openings: number; take: () => boolean } {
  const openings = useGraphDatabaseOpenings(root);
  const seen = useRef(0);
  return {
    openings,
    take: () => {
      const fresh = openings > 0 && openings !== seen.current;
      seen.current = openings;
      return fresh;
    },
  };
}

/** Mirrors the agent hub's data of `mainRoot` into its graph (desktop only: `enabled`). */
export function useAgentGraphMirror(mainRoot: string, enabled: boolean, hub: AgentHubData): void {
  const { activities, runs, tasks, goals, team } = hub;
  const signature = useMemo(
    () => agentGraphSignature(mainRoot, enabled, { activities, runs, tasks, goals, team }),
    [mainRoot, enabled, activities, runs, tasks, goals, team],
  );
  const current = useRef(hub);
  current.current = hub;
  const opened = useJustOpened(mainRoot);
  useEffect(() => {
    const refill = opened.take();
    agentMirrorChanged(agentScheduler, graphClient, { root: mainRoot, enabled, signature, hub: () => current.current, refill });
    // the signature and the openings stand for everything else read here
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [signature, opened.openings]);
  useEffect(() => () => agentScheduler.cancel(), []);
}

export interface ReferenceMirrorSources {
  mainRoot: string;
  enabled: boolean;
  /** The main root and the added folders. */
  roots: readonly string[];
  /** The workspace's linked reminder lists. */
  reminderListNames: readonly string[];
  records: Omit<ReferenceRecords, "mainRoot">;
  readReminderLists?: ReminderListReader;
}

/** Mirrors the references of the workspace of `mainRoot` into its graph. */
export function useReferenceMirror(src: ReferenceMirrorSources): void {
  const queryClient = useQueryClient();
  const { mainRoot, enabled, reminderListNames } = src;
  const rootsKey = JSON.stringify([...new Set(src.roots.map(normalizeRoot).filter((r) => r !== ""))].sort());
  const folders = useMemo(() => (JSON.parse(rootsKey) as string[]).map((root) => ({ root, name: root })), [rootsKey]);
  // the listings alone: the back end reads the notes' links from its own index of each root
  const data = useMultiFolderData(enabled ? folders : []);
  const states = useMemo(
    (): RootQueryState[] => data.map((d) => ({ root: d.folder.root, notes: d.notes ?? null, files: d.files ?? null, ready: d.ready, error: false })),
    [data],
  );
  const r = src.records;
  const records = useMemo(
    () => ({ ...r, mainRoot }),
    // each list keeps its identity while unchanged
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [mainRoot, ...Object.values(r)],
  );
  const signature = useMemo(
    () => referenceSignature({ ...records, enabled, roots: states, reminderListNames }),
    [records, enabled, states, reminderListNames],
  );
  const current = useRef({ states, records, reminderListNames, readReminderLists: src.readReminderLists });
  current.current = { states, records, reminderListNames, readReminderLists: src.readReminderLists };
  useEffect(() => {
    if (enabled) rememberReferenceSources(mainRoot, { records, reminderListNames, readReminderLists: src.readReminderLists });
  });
  const opened = useJustOpened(mainRoot);
  useEffect(() => {
    referenceMirrorChanged(referenceScheduler, graphClient, {
      refill: opened.take(),
      mainRoot,
      enabled,
      roots: states.length,
      ready: states.every((s) => s.ready),
      signature,
      gather: (cancelled) => {
        const c = current.current;
        return gatherReferenceInputs({ roots: c.states, records: c.records, reminderListNames: c.reminderListNames, readReminderLists: c.readReminderLists }, cancelled);
      },
      onSent: () => void queryClient.invalidateQueries({ queryKey: graphKeys.dangling(mainRoot) }),
    });
    // the signature and the openings stand for everything else read here
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [signature, opened.openings]);
  useEffect(() => () => referenceScheduler.cancel(), []);
}

const DANGLING_LIMIT = 500;

/** The dangling references of a root's graph, as the views list them. */
export const danglingQuery = (root: string, enabled: boolean) => ({
  queryKey: graphKeys.dangling(root, DANGLING_LIMIT),
  queryFn: () => graphClient.listDanglingReferences(root, DANGLING_LIMIT),
  staleTime: 5_000,
  retry: false,
  refetchOnWindowFocus: false,
  enabled: enabled && root !== "",
});
