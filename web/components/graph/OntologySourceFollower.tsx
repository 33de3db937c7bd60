"use client";
// Keeps the ontology's sources in step with the tree: joins the frame's rename/move/delete
// fan-out for the open workspace; after a removal the reasoning refreshes quietly, and after
// either the ontology snapshot is dropped and the graph queries go stale.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { clearOntologySnapshot, followSourceChange, graphClient, graphKeys, refreshReasoningQuietly } from "@/lib/graph";
import { registerReferenceStore, type BodyPanelProps } from "@/lib/workspace";

export function OntologySourceFollower({ root, isDesktop }: BodyPanelProps) {
  const queryClient = useQueryClient();
  useEffect(() => {
    if (!isDesktop || root === "") return;
    return registerReferenceStore("graph.ontology-sources", async (change) => {
      const done = await followSourceChange(graphClient, root, change).catch(() => null);
      if (done === null) return;
      if (done === "removed") void refreshReasoningQuietly(root);
      clearOntologySnapshot(root);
      void queryClient.invalidateQueries({ queryKey: graphKeys.all });
    });
  }, [queryClient, root, isDesktop]);
  return null;
}
