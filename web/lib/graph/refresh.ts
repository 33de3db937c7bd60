// The reasoning refresh of a workspace: its schema and graph read, reasoned over, and the results
// stored in place of the previous ones. Every change to the ontology runs it quietly afterwards.
import { graphClient } from "./client";
import { reasonOntology, type ReasoningResult } from "./reasoner";
import { registerReasoningRefresh } from "./reasoning";
import { clearOntologySnapshot } from "./snapshot";

/** The most graph nodes a refresh reads. */
export const REFRESH_GRAPH_LIMIT = 50_000;

type RefreshClient = Pick<typeof graphClient, "open" | "ontologySchema" | "ontologyGraph" | "replaceOntologyInferences">;

/** Reasons over the root's ontology and stores the inferred types, relations and violations. */
export async function refreshOntologyReasoning(root: string, client: RefreshClient = graphClient): Promise<ReasoningResult> {
  await client.open(root);
  const [schema, graph] = await Promise.all([client.ontologySchema(root), client.ontologyGraph(root, REFRESH_GRAPH_LIMIT)]);
  const result = reasonOntology(schema, graph);
  await client.replaceOntologyInferences(root, {
    inferredTypes: result.inferredTypes,
    inferredRelations: result.inferredRelations,
    violations: result.violations,
  });
  clearOntologySnapshot(root);
  return result;
}

/** The same, with every failure swallowed: the previous stored results stay. */
export async function refreshOntologyReasoningQuietly(root: string, client: RefreshClient = graphClient): Promise<void> {
  try {
    await refreshOntologyReasoning(root, client);
  } catch {
    // the next change refreshes again
  }
}

/** Makes this refresh the one the ontology's writes run after they land. */
export function installReasoningRefresh(): void {
  registerReasoningRefresh((root) => refreshOntologyReasoning(root));
}
