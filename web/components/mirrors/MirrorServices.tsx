"use client";
// The two mirrors as frame services: they read the records the registered reference sources hold
// in the window and pass empty lists for the others (whose scopes then count as not complete, so
// nothing is called dangling for want of them).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";

import {
  EMPTY_RECORDS,
  referenceMirrorUpdate,
  useAgentGraphMirror,
  useReferenceMirror,
  type HubActivity,
  type HubGoal,
  type HubMember,
  type HubTask,
} from "@/lib/mirrors";
import { referenceSources, registerReferenceStore, useWorkspaceStore, type BodyPanelProps } from "@/lib/workspace";

const NONE: never[] = [];
const noRecords = (): readonly never[] => NONE;

/** The records source `id` holds for `root` (none while no source of that id is registered). */
function useSourceRecords<R>(id: string, root: string): readonly R[] {
  // the sources are registered before the window first renders, so each call runs the same hook
  return (referenceSources.get(id)?.useRecords ?? noRecords)(root) as readonly R[];
}

/** The records of every registered source that holds some in the window, by source id. */
function useRecordsOfSources(root: string): Record<string, readonly unknown[]> {
  const out: Record<string, readonly unknown[]> = {};
  for (const s of referenceSources.list()) if (s.useRecords) out[s.id] = s.useRecords(root);
  return out;
}

export function AgentGraphMirror({ root, isDesktop }: BodyPanelProps) {
  const team = useSourceRecords<HubMember>("team", root);
  const goals = useSourceRecords<HubGoal>("goals", root);
  const tasks = useSourceRecords<HubTask>("tasks", root);
  const activities = useSourceRecords<HubActivity>("activities", root);
  // the goal runs come with goal orchestration
  const hub = useMemo(() => ({ team, goals, tasks, activities, runs: NONE }), [team, goals, tasks, activities]);
  useAgentGraphMirror(root, isDesktop, hub);
  return null;
}

export function ReferenceMirror({ root, isDesktop }: BodyPanelProps) {
  const queryClient = useQueryClient();
  const { folders } = useWorkspaceStore();
  const roots = useMemo(() => folders.map((f) => f.root), [folders]);
  const held = useRecordsOfSources(root);
  const records = useMemo(
    () => ({ ...EMPTY_RECORDS, ...held }),
    // each list keeps its identity while unchanged
    // eslint-disable-next-line react-hooks/exhaustive-deps
    Object.values(held),
  );
  useReferenceMirror({ mainRoot: root, enabled: isDesktop, roots, reminderListNames: NONE, records });

  // After renames and moves (the frame's fan-out), the projection of every folder goes at once;
  // the renames of one batch are sent together.
  useEffect(() => {
    if (!isDesktop) return;
    let queued: ReturnType<typeof setTimeout> | null = null;
    const leave = registerReferenceStore("graph.references", (change) => {
      if (change.type !== "rename" && change.type !== "renameFolder") return;
      if (queued !== null) return;
      queued = setTimeout(() => {
        queued = null;
        referenceMirrorUpdate(queryClient, root, roots, []).catch(() => {});
      }, 0);
    });
    return () => {
      leave();
      if (queued !== null) clearTimeout(queued);
    };
  }, [queryClient, root, roots, isDesktop]);
  return null;
}
