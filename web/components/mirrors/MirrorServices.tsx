"use client";
// The two mirrors as frame services: they read the records that exist in the workspace today
// and pass empty lists for those of subsystems still to come (whose scopes then count as not
// complete, so nothing is called dangling for want of them).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";

import { useGoals, useTeam } from "@/lib/agents";
import { useAllComments } from "@/lib/comments";
import { EMPTY_RECORDS, referenceMirrorUpdate, useAgentGraphMirror, useReferenceMirror } from "@/lib/mirrors";
import { registerReferenceStore, useWorkspaceStore, type BodyPanelProps } from "@/lib/workspace";

const NONE: never[] = [];

export function AgentGraphMirror({ root, isDesktop }: BodyPanelProps) {
  const { team } = useTeam(root);
  const { goals } = useGoals(root);
  const hub = useMemo(() => ({ team, goals, tasks: NONE, activities: NONE, runs: NONE }), [team, goals]);
  useAgentGraphMirror(root, isDesktop, hub);
  return null;
}

export function ReferenceMirror({ root, isDesktop }: BodyPanelProps) {
  const queryClient = useQueryClient();
  const { folders } = useWorkspaceStore();
  const roots = useMemo(() => folders.map((f) => f.root), [folders]);
  const { team } = useTeam(root);
  const { goals } = useGoals(root);
  const comments = useAllComments(root);
  const records = useMemo(() => ({ ...EMPTY_RECORDS, team, goals, comments }), [team, goals, comments]);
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
