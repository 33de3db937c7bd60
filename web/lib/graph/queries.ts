// The cached graph queries and mutations that the graph views share. Queries are not retried,
// not refetched on focus, and fresh for 5 s.
import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";

import { errorText } from "@/lib/client";

import { graphClient, type GraphStatus } from "./client";
import { graphKeys } from "./keys";
import { executeObjectAction } from "./objectActionRun";
import type { ObjectType } from "./objectTypes";
import { refreshReasoningQuietly } from "./reasoning";
import { refreshOntologyReasoning } from "./refresh";
import { clearOntologySnapshot } from "./snapshot";

export const GRAPH_STALE_MS = 5_000;

const cached = { staleTime: GRAPH_STALE_MS, retry: false, refetchOnWindowFocus: false } as const;

export const graphQueries = {
  status: (root: string, enabled = true) => ({ ...cached, queryKey: graphKeys.status(root), queryFn: () => graphClient.status(), enabled }),
  ontologyGraph: (root: string, limit: number, enabled = true) => ({
    ...cached,
    queryKey: graphKeys.ontologyGraph(root, limit),
    queryFn: () => graphClient.ontologyGraph(root, limit),
    enabled,
  }),
  ontologySchema: (root: string, enabled = true) => ({
    ...cached,
    queryKey: graphKeys.ontologySchema(root),
    queryFn: () => graphClient.ontologySchema(root),
    enabled,
  }),
  violations: (root: string, enabled = true) => ({
    ...cached,
    queryKey: graphKeys.violations(root),
    queryFn: () => graphClient.listOntologyViolations(root),
    enabled,
  }),
  // The root goes with the read, which opens that workspace's database first.
  objects: (root: string, objectType: string, enabled = true, limit = 200) => ({
    ...cached,
    queryKey: graphKeys.objects(root, objectType, limit),
    queryFn: () => graphClient.listObjects(root, objectType, limit),
    enabled: enabled && root !== "",
  }),
  // A blank query is answered without asking the back end.
  semanticSearch: (root: string, query: string, limit: number, minScore: number, enabled = true) => ({
    ...cached,
    queryKey: graphKeys.semanticSearch(root, query, limit, minScore),
    queryFn: () => graphClient.semanticSearch(root, query, limit, minScore),
    enabled: enabled && root !== "" && query.trim() !== "",
  }),
};

export const useGraphStatus = (root: string, enabled = true) => useQuery(graphQueries.status(root, enabled));
export const useOntologyGraph = (root: string, limit: number, enabled = true) => useQuery(graphQueries.ontologyGraph(root, limit, enabled));
export const useOntologySchema = (root: string, enabled = true) => useQuery(graphQueries.ontologySchema(root, enabled));
export const useOntologyViolations = (root: string, enabled = true) => useQuery(graphQueries.violations(root, enabled));
export const useOntologyObjects = (root: string, objectType: string, enabled = true, limit = 200) =>
  useQuery(graphQueries.objects(root, objectType, enabled, limit));
export const useSemanticSearch = (root: string, query: string, limit: number, minScore: number, enabled = true) =>
  useQuery(graphQueries.semanticSearch(root, query, limit, minScore, enabled));

/** Opens the root's database and keeps the answer as its status; a failure is kept as the status's error. */
export async function openGraph(client: QueryClient, root: string): Promise<GraphStatus> {
  let status: GraphStatus;
  try {
    status = await graphClient.open(root);
  } catch (error) {
    status = { connected: false, path: null, nodeCount: null, error: errorText(error), recovered: null };
  }
  client.setQueryData(graphKeys.status(root), status);
  return status;
}

export function useOpenGraph() {
  const client = useQueryClient();
  return useMutation({ mutationFn: (root: string) => openGraph(client, root) });
}

/** The console bound to a root: the text runs on that root's database, then every query of the root is stale. */
export function useCypher(root: string) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (cypher: string) => graphClient.query(root, cypher),
    onSettled: () => client.invalidateQueries({ queryKey: graphKeys.root(root) }),
  });
}

/** Rewrites every entity's embedding of the root; the root's searches are stale afterwards. */
export function useReindexEmbeddings() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (root: string) => graphClient.reindexEmbeddings(root),
    onSuccess: (_report, root) => client.invalidateQueries({ queryKey: graphKeys.semantic(root) }),
  });
}

export interface LocalIndexReport {
  embeddings: { indexed: number; provider: string };
  reasoning: { inferredRelations: number; violations: number; truncated: boolean };
}

/** Rewrites every entity's embedding, then reasons over the ontology again and stores the results. */
export async function rebuildLocalIndex(client: QueryClient, root: string): Promise<LocalIndexReport> {
  const embeddings = await graphClient.reindexEmbeddings(root);
  const result = await refreshOntologyReasoning(root);
  await client.invalidateQueries({ queryKey: graphKeys.all });
  return {
    embeddings,
    reasoning: { inferredRelations: result.inferredRelations.length, violations: result.violations.length, truncated: result.truncated },
  };
}

export function useRebuildLocalIndex() {
  const client = useQueryClient();
  return useMutation({ mutationFn: (root: string) => rebuildLocalIndex(client, root) });
}

export function useClearOntology() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (root: string) => graphClient.clearOntology(root),
    onSuccess: (_answer, root) => {
      clearOntologySnapshot(root);
      return client.invalidateQueries({ queryKey: graphKeys.all });
    },
  });
}

/** After a type was written or deleted: the reasoning refreshed quietly, the root's schema stale. */
async function schemaChanged(client: QueryClient, root: string): Promise<void> {
  await refreshReasoningQuietly(root);
  clearOntologySnapshot(root);
  await client.invalidateQueries({ queryKey: graphKeys.ontologySchema(root) });
}

/** Saves one object type (replacing the stored one of its name). */
export async function saveObjectType(client: QueryClient, root: string, objectType: ObjectType): Promise<{ objectTypes: number }> {
  const answer = await graphClient.upsertObjectType(root, objectType);
  await schemaChanged(client, root);
  return answer;
}

/** Deletes one object type; its instances and the types naming it stay. */
export async function deleteObjectType(client: QueryClient, root: string, apiName: string): Promise<{ objectTypes: number }> {
  const answer = await graphClient.deleteObjectType(root, apiName);
  await schemaChanged(client, root);
  return answer;
}

export function useSaveObjectType() {
  const client = useQueryClient();
  return useMutation({ mutationFn: ({ root, objectType }: { root: string; objectType: ObjectType }) => saveObjectType(client, root, objectType) });
}

export function useDeleteObjectType() {
  const client = useQueryClient();
  return useMutation({ mutationFn: ({ root, apiName }: { root: string; apiName: string }) => deleteObjectType(client, root, apiName) });
}

/** Runs an object action; afterwards every graph query is stale. */
export function useInvokeObjectAction() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ root, objectType, action, args }: { root: string; objectType: string; action: string; args: Record<string, unknown> }) =>
      executeObjectAction(root, objectType, action, args),
    onSettled: (_result, _error, { root }) => {
      clearOntologySnapshot(root);
      return client.invalidateQueries({ queryKey: graphKeys.all });
    },
  });
}
