// Opening the workspace's graph database when a workspace opens on the desktop; the graph
// queries of the root then refresh. A failure is ignored here (the status read shows it).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { graphClient } from "./client";
import { graphKeys } from "./keys";

export function useGraphDatabaseOpener(root: string, isDesktop: boolean): void {
  const client = useQueryClient();
  useEffect(() => {
    if (!isDesktop || root === "") return;
    let live = true;
    graphClient.open(root).then(
      (status) => {
        if (!live) return;
        client.setQueryData(graphKeys.status(root), status);
        void client.invalidateQueries({ queryKey: graphKeys.root(root), predicate: (q) => q.queryKey[2] !== "status" });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [client, root, isDesktop]);
}
