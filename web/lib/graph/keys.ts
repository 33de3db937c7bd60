// The cache keys of the graph queries: every one begins with "graph" and the normalised root, so
// that ["graph"] covers them all and ["graph", root] one workspace's.
import { normalizeRoot } from "@/lib/paths";

const at = (root: string) => ["graph", normalizeRoot(root)] as const;

export const graphKeys = {
  all: ["graph"] as const,
  root: at,
  status: (root: string) => [...at(root), "status"] as const,
  ontologyStats: (root: string) => [...at(root), "ontology", "stats"] as const,
  ontologyGraph: (root: string, limit: number) => [...at(root), "ontology", "graph", limit] as const,
  ontologySchema: (root: string) => [...at(root), "ontology", "schema"] as const,
  violations: (root: string) => [...at(root), "ontology", "violations"] as const,
  dangling: (root: string, limit?: number) =>
    (limit === undefined ? [...at(root), "references", "dangling"] : [...at(root), "references", "dangling", limit]) as readonly unknown[],
  objects: (root: string, objectType: string, limit: number) => [...at(root), "ontology", "objects", objectType, limit] as const,
  object: (root: string, id: string) => [...at(root), "ontology", "object", id] as const,
  analyzed: (root: string, kind: string) => [...at(root), "ontology", "analyzed", kind] as const,
  freshness: (root: string) => [...at(root), "ontology", "freshness"] as const,
  semantic: (root: string) => [...at(root), "ontology", "semantic"] as const,
  semanticSearch: (root: string, query: string, limit: number, minScore: number) =>
    [...at(root), "ontology", "semantic", query, limit, minScore] as const,
};
