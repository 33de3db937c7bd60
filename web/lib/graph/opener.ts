// Opening the workspace's graph database when a workspace opens on the desktop; the graph
// queries of the root then refresh, and the root's count of openings goes up, so that what
// fills the database from the workspace (the mirrors) fills it again. A failure is ignored here
// (the status read shows it).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useSyncExternalStore } from "react";

import { normalizeRoot } from "@/lib/paths";

import { graphClient } from "./client";
import { graphKeys } from "./keys";

const openings = new Map<string, number>();
const listeners = new Set<() => void>();

function noteOpened(root: string): void {
  const key = normalizeRoot(root);
  openings.set(key, (openings.get(key) ?? 0) + 1);
  for (const l of [...listeners]) l();
}

/** How many times this window has opened the database of `root` (0 before the first). */
export function graphDatabaseOpenings(root: string): number {
  return openings.get(normalizeRoot(root)) ?? 0;
}

export function useGraphDatabaseOpenings(root: string): number {
  return useSyncExternalStore(
    (l) => (listeners.add(l), () => void listeners.delete(l)),
    () => graphDatabaseOpenings(root),
    () => 0,
  );
}

export function useGraphDatabaseOpener(root: string, isDesktop: boolean): void {
  const client = useQueryClient();
  useEffect(() => {
    if (!isDesktop || root === "") return;
    let live = true;
    graphClient.open(root).then(
      (status) => {
        if (!live) return;
        client.setQueryData(graphKeys.status(root), status);
        noteOpened(root);
        void client.invalidateQueries({ queryKey: graphKeys.root(root), predicate: (q) => q.queryKey[2] !== "status" });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [client, root, isDesktop]);
}
