// The one client of the knowledge graph: a method per graph command the front end uses. Every
// root is normalised first and sent with every call that has one, so a command never reads
// another workspace's database; answers are cleaned into typed records. Outside the desktop
// application nothing is sent: reads answer empty values, status calls the offline status, and
// the console and the ontology's writes reject with the desktop-only text.
import { desktopOnly, invoke, isDesktop } from "@/lib/client";
import type { CommandArgs, CommandName } from "@/lib/commands.generated";
import { normalizeRoot } from "@/lib/paths";
import { currentLang, translate } from "@/lib/i18n";

import { counts, field, isRecord, list, num, records, text, textOrNull, type Json } from "./clean";
import { normalizeObjectTypeList, type ObjectType } from "./objectTypes";
import { cleanDanglingReferences } from "./dangling";
import { parseSourceList, type OntologySource } from "./sources";

export interface GraphStatus {
  connected: boolean;
  path: string | null;
  nodeCount: number | null;
  error: string | null;
  recovered: string | null;
}

export interface OntologyNode {
  id: string;
  kind: "object" | "activity";
  name: string;
  type: string;
  objectType: string;
  inferredTypes: string[];
  sources: OntologySource[];
}

export interface OntologyEdge {
  source: string;
  target: string;
  predicate: string;
  inferred: boolean;
  rule?: string;
  sources: OntologySource[];
}

export interface OntologyGraph {
  nodes: OntologyNode[];
  edges: OntologyEdge[];
}

export interface QueryResult {
  columns: string[];
  rows: unknown[][];
}

export interface SemanticHit {
  id: string;
  name: string;
  type: string;
  score: number;
  provider: "apple-natural-language" | "local-feature-hash";
}

export interface OntologyViolation {
  id: string;
  kind: string;
  severity: "warning" | "error";
  message: string;
  subject: string;
  predicate?: string;
}

export interface AnalyzedDoc {
  relPath: string;
  token: string;
  at: string;
}

const LOCAL_EMBEDDING_PROVIDER = "local-feature-hash";

export function cleanStatus(answer: unknown): GraphStatus {
  const nodeCount = field(answer, "nodeCount");
  return {
    connected: field(answer, "connected") === true,
    path: textOrNull(field(answer, "path")),
    nodeCount: typeof nodeCount === "number" ? nodeCount : null,
    error: textOrNull(field(answer, "error")),
    recovered: textOrNull(field(answer, "recovered")),
  };
}

const strings = (v: unknown): string[] => list(v).filter((x): x is string => typeof x === "string");

function cleanOntologyGraph(answer: unknown): OntologyGraph {
  const nodes = records(field(answer, "nodes"))
    .filter((n) => typeof n.id === "string")
    .map((n) => ({
      id: n.id as string,
      kind: n.kind === "activity" ? ("activity" as const) : ("object" as const),
      name: text(n.name),
      type: text(n.type),
      objectType: text(n.objectType),
      inferredTypes: strings(n.inferredTypes),
      sources: parseSourceList(n.sources),
    }));
  const edges = records(field(answer, "edges"))
    .filter((e) => typeof e.source === "string" && typeof e.target === "string")
    .map((e) => ({
      source: e.source as string,
      target: e.target as string,
      predicate: text(e.predicate),
      inferred: e.inferred === true,
      ...(typeof e.rule === "string" && e.rule !== "" ? { rule: e.rule } : {}),
      sources: parseSourceList(e.sources),
    }));
  return { nodes, edges };
}

/** Records with a text `id` (the fuller readings belong to the records' own modules). */
const withId = (v: unknown): Json[] => records(v).filter((r) => typeof r.id === "string");
const instanceOrNull = (v: unknown) => (isRecord(v) && typeof v.id === "string" ? v : null);

/** One relation count asked of the database: relations of `predicate` from (or, `incoming`, to) `id` whose other end is not `otherId`. */
export interface RelationCheck {
  id: string;
  predicate: string;
  otherId: string;
  incoming: boolean;
}

/** What an applied batch is logged under: entry i gets the id "<invocation>:<i>". */
export interface EditLogRun {
  invocation: string;
  at: string;
  action: string;
  objectType: string;
}

// The table's types check each argument object; the call itself goes out as any command's does.
const call = <N extends CommandName>(cmd: N, args: CommandArgs[N]) => (invoke as (cmd: string, args: object) => Promise<unknown>)(cmd, args);

/** A read: the command's cleaned answer on the desktop, the neutral value elsewhere. */
function read<N extends CommandName, T>(cmd: N, args: CommandArgs[N], clean: (answer: unknown) => T, neutral: () => T): Promise<T> {
  if (!isDesktop()) return Promise.resolve(neutral());
  return call(cmd, args).then(clean);
}

/** A write that needs the desktop: rejects with the desktop-only text elsewhere. */
function write<N extends CommandName, T>(cmd: N, args: CommandArgs[N], clean: (answer: unknown) => T): Promise<T> {
  if (!isDesktop()) return graphDesktopOnly.refuse();
  return call(cmd, args).then(clean);
}

/** The graph's commands are served by the desktop only. */
export const graphDesktopOnly = desktopOnly(() => translate(currentLang(), "graph.view.dbDesktopOnly"));

/** The graph status answered off the desktop. */
const offline = (): GraphStatus => ({ connected: false, path: null, nodeCount: null, error: graphDesktopOnly.message, recovered: null });
const nothing = (): void => undefined;
const r = normalizeRoot;

export const graphClient = {
  status: () => read("graphdb_status", {}, cleanStatus, offline),
  open: (root: string) => read("graphdb_open", { root: r(root) }, cleanStatus, offline),
  close: () => read("graphdb_close", {}, cleanStatus, offline),

  query: (root: string, cypher: string): Promise<QueryResult> =>
    write("graphdb_query", { root: r(root), cypher }, (a) => ({
      columns: strings(field(a, "columns")),
      rows: list(field(a, "rows")).filter(Array.isArray),
    })),

  ingestAgentGraph: (root: string, graph: { nodes: object[]; edges: object[] }, reset: boolean) =>
    read("graphdb_ingest_agent_graph", { root: r(root), nodes: graph.nodes, edges: graph.edges, reset }, (a) => counts(a, ["nodes", "edges"]), () => ({ nodes: 0, edges: 0 })),
  /**
   * The reference projection of the workspace of `root`, made in the back end from the link
   * index and file listing of each of `roots` and the records' part given, and ingested there.
   */
  ingestReferenceWorkspace: (root: string, roots: readonly string[], part: { records: object[]; textLinks: object[] }, reset: boolean, signature: string) =>
    isDesktop()
      ? call("graphdb_ingest_reference_workspace", { root: r(root), roots: roots.map(r), records: part.records, textLinks: part.textLinks, reset, signature }).then((a) =>
          counts(a, ["resources", "references", "documents"]),
        )
      : Promise.resolve({ resources: 0, references: 0, documents: 0 }),
  listDanglingReferences: (root: string, limit: number) =>
    read("graphdb_list_dangling_references", { root: r(root), limit }, cleanDanglingReferences, () => []),
  ingestOntology: (root: string, extraction: { entities: object[]; relations: object[] }, source: object, reset: boolean) =>
    write(
      "graphdb_ingest_ontology",
      { root: r(root), entities: extraction.entities, relations: extraction.relations, source, reset },
      (a) => counts(a, ["entities", "relations"]),
    ),
  ontologyStats: (root: string) =>
    read("graphdb_ontology_stats", { root: r(root) }, (a) => counts(a, ["objects", "activities", "relations"]), () => ({ objects: 0, activities: 0, relations: 0 })),
  ontologyGraph: (root: string, limit: number) =>
    read("graphdb_ontology_graph", { root: r(root), limit }, cleanOntologyGraph, (): OntologyGraph => ({ nodes: [], edges: [] })),
  reindexEmbeddings: (root: string) =>
    read(
      "graphdb_reindex_embeddings",
      { root: r(root) },
      (a) => {
        const provider = field(a, "provider");
        return { indexed: num(field(a, "indexed")), provider: typeof provider === "string" ? provider : LOCAL_EMBEDDING_PROVIDER };
      },
      () => ({ indexed: 0, provider: LOCAL_EMBEDDING_PROVIDER }),
    ),
  semanticSearch: (root: string, query: string, limit: number, minScore: number) =>
    read(
      "graphdb_semantic_search",
      { root: r(root), query, limit, minScore },
      (a): SemanticHit[] =>
        records(a)
          .filter((h) => typeof h.id === "string" && typeof h.score === "number")
          .map((h) => ({
            id: h.id as string,
            name: text(h.name),
            type: text(h.type),
            score: h.score as number,
            provider: h.provider === "apple-natural-language" ? "apple-natural-language" : LOCAL_EMBEDDING_PROVIDER,
          })),
      () => [],
    ),
  replaceOntologyInferences: (root: string, result: { inferredTypes: object[]; inferredRelations: object[]; violations: object[] }) =>
    read(
      "graphdb_replace_ontology_inferences",
      { root: r(root), inferredTypes: result.inferredTypes, inferredRelations: result.inferredRelations, violations: result.violations },
      (a) => counts(a, ["types", "relations", "violations"]),
      () => ({ types: 0, relations: 0, violations: 0 }),
    ),
  listOntologyViolations: (root: string) =>
    read(
      "graphdb_list_ontology_violations",
      { root: r(root) },
      (a): OntologyViolation[] =>
        records(a)
          .filter((v) => typeof v.id === "string" && typeof v.kind === "string")
          .map((v) => ({
            id: v.id as string,
            kind: v.kind as string,
            severity: v.severity === "warning" ? "warning" : "error",
            message: text(v.message),
            subject: text(v.subject),
            ...(typeof v.predicate === "string" && v.predicate !== "" ? { predicate: v.predicate } : {}),
          })),
      () => [],
    ),
  listObjects: (root: string, objectType: string, limit: number) =>
    read("graphdb_list_objects", { root: r(root), objectType, limit }, withId, () => []),
  getObject: (root: string, id: string) => read("graphdb_get_object", { root: r(root), id }, instanceOrNull, () => null),
  /** The instances of `ids` in one call, in order: each a record, or null when absent. */
  getObjects: (root: string, ids: string[]) =>
    read("graphdb_get_objects", { root: r(root), ids }, (a) => ids.map((_id, i) => instanceOrNull(list(a)[i])), () => ids.map(() => null)),
  /**
   * Applies a batch in one transaction. With `checks`, the back end counts them first: the first
   * that finds a relation refuses the batch, nothing written, and its index is `refusedCheck`.
   * With `log`, the applied batch's affected objects are logged in the same call (`logged`
   * entries; a lost log entry never fails the batch).
   */
  applyObjectEdits: (root: string, edits: object[], also: { checks?: RelationCheck[]; log?: EditLogRun } = {}) =>
    write(
      "graphdb_apply_object_edits",
      {
        root: r(root),
        edits,
        ...(also.checks ? { checks: also.checks.map(({ id, predicate, otherId, incoming }) => ({ id, predicate, otherId, incoming })) } : {}),
        ...(also.log ? { log: also.log } : {}),
      },
      (a) => {
        const refused = field(a, "refusedCheck");
        const logged = field(a, "logged");
        return {
          ...counts(a, ["created", "modified", "deleted", "relationsCreated", "relationsDeleted"]),
          affected: withId(field(a, "affected")).map((e) => ({ id: e.id as string, op: typeof e.op === "string" ? e.op : "modifyObject" })),
          ...(typeof refused === "number" ? { refusedCheck: refused } : {}),
          ...(typeof logged === "number" ? { logged } : {}),
        };
      },
    ),
  bindInstances: (root: string, bindings: object[]) =>
    read("graphdb_bind_instances", { root: r(root), bindings }, (a) => counts(a, ["bound"]), () => ({ bound: 0 })),
  countRelations: (root: string, id: string, predicate: string, otherId: string, incoming: boolean) =>
    read("graphdb_count_relations", { root: r(root), id, predicate, otherId, incoming }, num, () => 0),
  /** The counts of several relation checks in one call, in order. */
  countRelationChecks: (root: string, checks: RelationCheck[]) =>
    read(
      "graphdb_count_relation_checks",
      { root: r(root), checks: checks.map(({ id, predicate, otherId, incoming }) => ({ id, predicate, otherId, incoming })) },
      (a) => checks.map((_c, i) => num(list(a)[i])),
      () => checks.map(() => 0),
    ),
  appendEditLog: (root: string, entries: object[]) =>
    read("graphdb_append_edit_log", { root: r(root), entries }, (a) => counts(a, ["appended"]), () => ({ appended: 0 })),
  listEditLog: (root: string, targetId: string, limit: number) =>
    read("graphdb_list_edit_log", { root: r(root), targetId, limit }, list, () => []),
  ingestSchema: (root: string, objectTypes: ObjectType[], reset: boolean) =>
    write("graphdb_ingest_schema", { root: r(root), objectTypes, reset }, (a) => counts(a, ["objectTypes"])),
  ontologySchema: (root: string) =>
    read("graphdb_ontology_schema", { root: r(root) }, (a) => ({ objectTypes: normalizeObjectTypeList(field(a, "objectTypes")) }), () => ({ objectTypes: [] as ObjectType[] })),
  listAnalyzedDocs: (root: string, kind: string) =>
    read(
      "graphdb_list_analyzed_docs",
      { root: r(root), kind },
      (a): AnalyzedDoc[] =>
        records(a)
          .filter((d) => typeof d.relPath === "string")
          .map((d) => ({ relPath: d.relPath as string, token: text(d.token), at: text(d.at) })),
      () => [],
    ),
  markAnalyzedDoc: (root: string, kind: string, relPath: string, token: string) =>
    write("graphdb_mark_analyzed_doc", { root: r(root), kind, relPath, token, at: new Date().toISOString() }, nothing),
  clearAnalyzedDocs: (root: string, kind: string) => write("graphdb_clear_analyzed_docs", { root: r(root), kind }, nothing),
  upsertObjectType: (root: string, objectType: ObjectType) =>
    write("graphdb_upsert_object_type", { root: r(root), objectType }, (a) => counts(a, ["objectTypes"])),
  deleteObjectType: (root: string, apiName: string) =>
    write("graphdb_delete_object_type", { root: r(root), apiName }, (a) => counts(a, ["objectTypes"])),
  removeOntologySource: (root: string, kind: string, reference: string, prefix = false) =>
    write("graphdb_remove_ontology_source", { root: r(root), kind, reference, prefix }, nothing),
  renameOntologySource: (root: string, kind: string, from: string, to: string) =>
    write("graphdb_rename_ontology_source", { root: r(root), kind, from, to }, nothing),
  clearOntology: (root: string) =>
    write("graphdb_clear_ontology", { root: r(root) }, (a) => counts(a, ["entities", "relations", "objectTypes"])),
};

export type GraphClient = typeof graphClient;
