// The automatic binding after an extraction: extracted objects whose type names an object type
// (its apiName, trimmed and compared in lower case) become instances of that type, keyed by
// their name. Entities already bound stay as they are (the back end never binds twice).
import type { GraphClient } from "./client";
import type { ObjectType } from "./objectTypes";

export type BindingClient = Pick<GraphClient, "open" | "ontologySchema" | "ontologyGraph" | "bindInstances">;

/** The node limit of the graph read that finds the candidates. */
export const BINDING_NODE_LIMIT = 5000;

export interface EntityBinding {
  id: string;
  objectType: string;
  primaryKey: string;
  props: Record<string, string>;
}

/** The bindings for the extracted nodes, given the workspace's object types. */
export function bindingCandidates(types: readonly ObjectType[], nodes: ReadonlyArray<{ id: string; kind: string; name: string; type: string }>): EntityBinding[] {
  const byKey = new Map<string, ObjectType>();
  for (const t of types) {
    const key = t.apiName.trim().toLowerCase();
    if (key !== "") byKey.set(key, t);
  }
  const out: EntityBinding[] = [];
  for (const node of nodes) {
    const type = node.kind === "object" ? byKey.get(node.type.trim().toLowerCase()) : undefined;
    const name = node.name.trim();
    if (!type || name === "") continue;
    out.push({ id: node.id, objectType: type.apiName, primaryKey: name, props: type.primaryKey ? { [type.primaryKey]: name } : {} });
  }
  return out;
}

/** Binds the workspace's extracted objects to their types; {bound: 0} on any failure. */
export async function bindExtractedInstances(client: BindingClient, root: string): Promise<{ bound: number }> {
  if (root === "") return { bound: 0 };
  try {
    await client.open(root);
    const [schema, graph] = await Promise.all([client.ontologySchema(root), client.ontologyGraph(root, BINDING_NODE_LIMIT)]);
    if (schema.objectTypes.length === 0 || graph.nodes.length === 0) return { bound: 0 };
    const bindings = bindingCandidates(schema.objectTypes, graph.nodes);
    if (bindings.length === 0) return { bound: 0 };
    return await client.bindInstances(root, bindings);
  } catch {
    return { bound: 0 };
  }
}
