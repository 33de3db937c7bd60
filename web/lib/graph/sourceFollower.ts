// The ontology's sources follow the main workspace's documents: a renamed or moved file renames
// its sources, a deleted file (or one moved to another workspace) and a deleted folder remove
// theirs. A folder rename is passed on as one rename per document under it that the ontology
// knows of (its sources and its analysed-document markers), since the back end renames exact
// paths only. Failures are swallowed; the caller refreshes what depends on the ontology.
import { normalizeRoot } from "@/lib/paths";
import type { PathChange } from "@/lib/workspace";

import type { GraphClient } from "./client";

export type SourceFollowerClient = Pick<GraphClient, "renameOntologySource" | "removeOntologySource" | "ontologyGraph" | "listAnalyzedDocs">;

/** The largest graph read when a folder is renamed. */
const FOLDER_SCAN_LIMIT = 50_000;

/** The documents under `folder` that the ontology names, as workspace-relative paths. */
async function knownPathsUnder(client: SourceFollowerClient, root: string, folder: string): Promise<string[]> {
  const prefix = `${folder}/`;
  const [graph, ontology, schema] = await Promise.all([
    client.ontologyGraph(root, FOLDER_SCAN_LIMIT),
    client.listAnalyzedDocs(root, "ontology"),
    client.listAnalyzedDocs(root, "schema"),
  ]);
  const paths = new Set<string>();
  for (const item of [...graph.nodes, ...graph.edges]) for (const s of item.sources) paths.add(s.ref);
  for (const doc of [...ontology, ...schema]) paths.add(doc.relPath);
  return [...paths].filter((p) => p.startsWith(prefix)).sort();
}

/**
 * Applies one change of the tree to the ontology of `mainRoot`; answers what it did ("renamed",
 * "removed") or null when the change was not the main workspace's or nothing was sent.
 */
export async function followSourceChange(client: SourceFollowerClient, mainRoot: string, change: PathChange): Promise<"renamed" | "removed" | null> {
  if (mainRoot === "" || normalizeRoot(change.root) !== normalizeRoot(mainRoot)) return null;
  const quiet = (p: Promise<void>) => p.catch(() => {});
  switch (change.type) {
    case "rename":
      await quiet(client.renameOntologySource(mainRoot, "", change.from, change.to));
      return "renamed";
    case "renameFolder": {
      const paths = await knownPathsUnder(client, mainRoot, change.from).catch(() => [] as string[]);
      for (const path of paths) {
        await quiet(client.renameOntologySource(mainRoot, "", path, change.to + path.slice(change.from.length)));
      }
      return paths.length > 0 ? "renamed" : null;
    }
    case "delete":
      await quiet(client.removeOntologySource(mainRoot, "", change.relPath, false));
      return "removed";
    case "deleteFolder":
      await quiet(client.removeOntologySource(mainRoot, "", change.folder, true));
      return "removed";
  }
}
