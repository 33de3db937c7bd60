// What the knowledge graph knows about a few words: the entities that match them (by name, type,
// summary and property values, and by meaning through the semantic search), each with the
// documents and items it came from and a score, plus their direct neighbours one point lower.
// It only reads. The graph is loaded once per workspace per minute (the ontology snapshot the
// ontology's changes drop); with the database closed, a failed read or an empty ontology the
// answer is "not available". Everything goes through the client's commands, so outside text
// never becomes part of a query.
import { normalizeRoot } from "@/lib/paths";

import { graphClient, type AnalyzedDoc, type GraphClient, type OntologyEdge, type OntologyGraph, type OntologyNode } from "./client";
import { isRecord, text, type Json } from "./clean";
import type { ObjectType } from "./objectTypes";
import { readOntologySnapshot, storeOntologySnapshot } from "./snapshot";
import type { OntologySource } from "./sources";

/** What one load of a workspace's graph holds. */
export interface OntologySnapshot {
  stats: { objects: number; activities: number; relations: number };
  graph: OntologyGraph;
  objectTypeCount: number;
  objectTypes: ObjectType[];
  /** The typed instances by entity id. */
  instances: ReadonlyMap<string, Json>;
  analyzedCount: number;
  /** The ontology analysis markers: each analysed document with its change token. */
  markers: AnalyzedDoc[];
  /** The semantic hits asked of this snapshot, by limit and query (see `snapshotHits`). */
  hits?: Map<string, Promise<ReadonlyArray<{ id: string; score: number }>>>;
}

export interface GraphContextRequest {
  /** Search words (see `ontologyTerms`). */
  terms: string[];
  /** Note paths or item ids the context should centre on. */
  refs?: string[];
}

export interface ContextEntity {
  id: string;
  kind: OntologyNode["kind"];
  name: string;
  type: string;
  score: number;
  sources: OntologySource[];
}

export interface GraphContextAnswer {
  /** False when the workspace has no usable graph; nothing else is then to be relied on. */
  available: boolean;
  entities: ContextEntity[];
}

export type ContextClient = Pick<
  GraphClient,
  "status" | "open" | "ontologyStats" | "ontologyGraph" | "ontologySchema" | "listObjects" | "listAnalyzedDocs" | "semanticSearch"
>;

export const MAX_CONTEXT_TERMS = 40;
export const CONTEXT_ENTITIES = 12;
export const SNAPSHOT_GRAPH_LIMIT = 5000;
export const SNAPSHOT_OBJECT_LIMIT = 2000;
export const SEMANTIC_MIN_SCORE = 0.18;

const UNAVAILABLE: GraphContextAnswer = { available: false, entities: [] };

const STOP_WORDS = new Set([
  ..."그리고 그래서 하지만 또는 또한 대한 대해 관련 관해 위한 위해 있는 없는 하는 했다 합니다 했습니다 해줘 해주세요 주세요 하기 오늘 내일 어제 이번 다음 지난 모든 여러 기타 등등 노트 문서 파일 폴더 메모 내용 정리 확인 작업 관리 워크스페이스 리스트 목록 추가 삭제 수정 생성 변경".split(
    " ",
  ),
  ..."the a an and or of to in on for with is are was were be been this that these those it its as at by from about into not no do does did done you we they he she my our your their me us what when where which who how why can could should would will please make new note notes file files folder list add update delete create check todo task".split(
    " ",
  ),
]);

const norm = (s: string) => s.normalize("NFC").toLowerCase();

/** Search words of texts: runs of letters and digits, lower-cased, of 2 characters or more, common words left out, each once, at most 40. */
export function ontologyTerms(texts: readonly string[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const t of texts) {
    for (const w of norm(t).split(/[^\p{L}\p{N}]+/u)) {
      if ([...w].length < 2 || STOP_WORDS.has(w) || seen.has(w)) continue;
      seen.add(w);
      out.push(w);
      if (out.length >= MAX_CONTEXT_TERMS) return out;
    }
  }
  return out;
}

/** The workspace's graph, loaded afresh; null when the database is not connected, a read fails or the ontology is empty. */
export async function loadOntologySnapshot(client: ContextClient, root: string): Promise<OntologySnapshot | null> {
  try {
    if (!(await client.status()).connected) return null;
    await client.open(root);
    const [stats, graph, schema, objects, analyzed] = await Promise.all([
      client.ontologyStats(root),
      client.ontologyGraph(root, SNAPSHOT_GRAPH_LIMIT),
      client.ontologySchema(root),
      client.listObjects(root, "", SNAPSHOT_OBJECT_LIMIT),
      client.listAnalyzedDocs(root, "ontology"),
    ]);
    if (stats.objects === 0 && stats.activities === 0 && schema.objectTypes.length === 0) return null;
    return {
      stats,
      graph,
      objectTypeCount: schema.objectTypes.length,
      objectTypes: schema.objectTypes,
      instances: new Map(objects.map((o) => [o.id as string, o])),
      analyzedCount: analyzed.length,
      markers: analyzed,
    };
  } catch {
    return null;
  }
}

/** The most semantic searches (and lexical scorings) one snapshot keeps. */
export const SNAPSHOT_HIT_QUERIES = 64;

/**
 * The semantic hits of a query, asked once per snapshot: the embeddings change only with the
 * ontology, whose changes drop the snapshot, so the prompts of one cycle share one search. A
 * failed search answers none and is asked again next time.
 */
export function snapshotHits(
  client: ContextClient,
  snapshot: OntologySnapshot,
  root: string,
  query: string,
  limit: number,
): Promise<ReadonlyArray<{ id: string; score: number }>> {
  const q = query.trim();
  if (q === "") return Promise.resolve([]);
  const cache = (snapshot.hits ??= new Map());
  const key = `${limit}\u0000${q}`;
  const kept = cache.get(key);
  if (kept) return kept;
  if (cache.size >= SNAPSHOT_HIT_QUERIES) cache.clear();
  const asked = client.semanticSearch(root, q, limit, SEMANTIC_MIN_SCORE).catch(() => {
    cache.delete(key);
    return [];
  });
  cache.set(key, asked);
  return asked;
}

/** The texts of an instance's summary and property values, lower-cased. */
function instanceTexts(instance: Json | undefined): string[] {
  if (!instance) return [];
  const out = [norm(text(instance.summary))];
  if (isRecord(instance.props)) {
    for (const v of Object.values(instance.props)) {
      if (typeof v === "string") out.push(norm(v));
      else if (typeof v === "number" || typeof v === "boolean") out.push(String(v));
      else if (v != null) out.push(norm(JSON.stringify(v)));
    }
  }
  return out.filter((t) => t !== "");
}

/** What the selection reads of a snapshot, made once per snapshot: nodes by id, adjacency, normalised texts. */
interface SnapshotIndex {
  nodes: Map<string, OntologyNode>;
  neighbours: Map<string, Set<string>>;
  /** Per node: its name and type lower-cased, its instance's texts, its source refs lower-cased. */
  texts: Map<string, { name: string; type: string; instance: string[]; refs: string[] }>;
  /** The ids by degree, then name (the selection without terms). */
  byDegree?: string[];
  /** Per node, the edges leaving it with their place in the graph's list. */
  outgoing: Map<string, Array<{ edge: OntologyEdge; at: number }>>;
  /** The number of instances of each object type. */
  typeCounts: Map<string, number>;
  /** The lexical scores (refs included) of the requests asked so far, by their terms and refs. */
  lexical: Map<string, Map<string, number>>;
}
const indexes = new WeakMap<OntologySnapshot, SnapshotIndex>();

function indexOf(snapshot: OntologySnapshot): SnapshotIndex {
  const kept = indexes.get(snapshot);
  if (kept) return kept;
  const nodes = new Map(snapshot.graph.nodes.map((n) => [n.id, n]));
  const neighbours = new Map<string, Set<string>>();
  const link = (a: string, b: string) => (neighbours.get(a) ?? neighbours.set(a, new Set()).get(a)!).add(b);
  const outgoing = new Map<string, Array<{ edge: OntologyEdge; at: number }>>();
  snapshot.graph.edges.forEach((edge, at) => {
    (outgoing.get(edge.source) ?? outgoing.set(edge.source, []).get(edge.source)!).push({ edge, at });
    if (edge.source === edge.target) return;
    link(edge.source, edge.target);
    link(edge.target, edge.source);
  });
  const typeCounts = new Map<string, number>();
  for (const inst of snapshot.instances.values()) {
    const t = text(inst.objectType);
    if (t) typeCounts.set(t, (typeCounts.get(t) ?? 0) + 1);
  }
  const texts = new Map(
    [...nodes.values()].map((n) => [
      n.id,
      { name: norm(n.name), type: norm(n.type), instance: instanceTexts(snapshot.instances.get(n.id)), refs: n.sources.map((src) => norm(src.ref)) },
    ]),
  );
  const index = { nodes, neighbours, texts, outgoing, typeCounts, lexical: new Map() };
  indexes.set(snapshot, index);
  return index;
}

/** The edges among `ids`, in the graph's order. */
export function edgesAmong(snapshot: OntologySnapshot, ids: ReadonlySet<string>): OntologyEdge[] {
  const { outgoing } = indexOf(snapshot);
  const found: Array<{ edge: OntologyEdge; at: number }> = [];
  for (const id of ids) for (const e of outgoing.get(id) ?? []) if (ids.has(e.edge.target)) found.push(e);
  return found.sort((a, b) => a.at - b.at).map((e) => e.edge);
}

/** The number of instances of each object type in a snapshot. */
export const instanceCounts = (snapshot: OntologySnapshot): ReadonlyMap<string, number> => indexOf(snapshot).typeCounts;

/** A node's best score over the terms: 4 for its name, 3 for a shared start, 2 for one within the other or within its type, 1 within its instance's texts. */
function lexicalScore(t: { name: string; type: string; instance: string[] }, terms: readonly string[]): number {
  const { name, type } = t;
  let best = 0;
  for (const term of terms) {
    if (name !== "" && name === term) return 4;
    if (name !== "" && (name.startsWith(term) || term.startsWith(name))) best = Math.max(best, 3);
    else if ((name !== "" && (name.includes(term) || term.includes(name))) || type.includes(term)) best = Math.max(best, 2);
    else if (best < 1 && t.instance.some((x) => x.includes(term))) best = 1;
  }
  return best;
}

/**
 * The entities of a snapshot for a request, best first (score, then degree, then name), at most
 * `max`: with terms or refs, those scoring 2 or more (1 or more when fewer than three reach 2),
 * semantic hits scoring 2 plus twice their similarity, each node among the refs' sources 4 more,
 * and the seeds' neighbours one point below the seed; without either, the best connected ones.
 */
export function selectEntities(
  snapshot: OntologySnapshot,
  request: GraphContextRequest,
  hits: ReadonlyArray<{ id: string; score: number }>,
  max = CONTEXT_ENTITIES,
): ContextEntity[] {
  const index = indexOf(snapshot);
  const { nodes, neighbours } = index;
  const degree = (id: string) => neighbours.get(id)?.size ?? 0;
  const byName = (a: OntologyNode, b: OntologyNode) => a.name.localeCompare(b.name);
  const terms = request.terms.map(norm).filter((t) => t !== "");
  const refs = new Set((request.refs ?? []).map(norm));
  const scores = new Map<string, number>();

  if (terms.length === 0 && refs.size === 0) {
    index.byDegree ??= [...nodes.keys()].sort((a, b) => degree(b) - degree(a) || byName(nodes.get(a)!, nodes.get(b)!));
    for (const id of index.byDegree.slice(0, max)) scores.set(id, 1);
  } else {
    const key = JSON.stringify([terms, [...refs]]);
    let lexical = index.lexical.get(key);
    if (!lexical) {
      lexical = new Map();
      for (const [id, t] of index.texts) {
        let s = lexicalScore(t, terms);
        if (refs.size > 0 && t.refs.some((r) => refs.has(r))) s += 4;
        if (s > 0) lexical.set(id, s);
      }
      if (index.lexical.size >= SNAPSHOT_HIT_QUERIES) index.lexical.clear();
      index.lexical.set(key, lexical);
    }
    for (const [id, s] of lexical) scores.set(id, s);
    for (const h of hits) {
      if (!nodes.has(h.id)) continue;
      scores.set(h.id, Math.max(scores.get(h.id) ?? 0, 2 + 2 * Math.min(1, Math.max(0, h.score))));
    }
    const strong = [...scores].filter(([, s]) => s >= 2);
    const seeds = (strong.length >= 3 ? strong : [...scores].filter(([, s]) => s >= 1)).sort((a, b) => b[1] - a[1]);
    const selected = new Map(seeds);
    for (const [id, s] of seeds) {
      for (const other of neighbours.get(id) ?? []) {
        if (!nodes.has(other) || s - 1 <= 0) continue;
        selected.set(other, Math.max(selected.get(other) ?? scores.get(other) ?? 0, s - 1));
      }
    }
    scores.clear();
    for (const [id, s] of selected) scores.set(id, s);
  }

  return [...scores]
    .map(([id, score]) => ({ node: nodes.get(id)!, score }))
    .sort((a, b) => b.score - a.score || degree(b.node.id) - degree(a.node.id) || byName(a.node, b.node))
    .slice(0, max)
    .map(({ node, score }) => ({ id: node.id, kind: node.kind, name: node.name, type: node.type, score, sources: node.sources }));
}

export interface GraphContext {
  /** The root's entities for the request; "not available" without a usable graph. Never rejects. */
  find(root: string, request: GraphContextRequest): Promise<GraphContextAnswer>;
}

/** The graph context over a client; the snapshot is reused for a minute per workspace. */
export function createGraphContext(client: ContextClient, options: { max?: number; now?: () => number } = {}): GraphContext {
  const max = options.max ?? CONTEXT_ENTITIES;
  const now = options.now ?? Date.now;
  return {
    async find(root, request) {
      const key = normalizeRoot(root);
      let snapshot = readOntologySnapshot<OntologySnapshot>(key, now());
      if (!snapshot) {
        const loaded = await loadOntologySnapshot(client, root);
        if (!loaded) return UNAVAILABLE;
        storeOntologySnapshot(key, loaded, now());
        snapshot = loaded;
      }
      const hits = await snapshotHits(client, snapshot, root, request.terms.join(" "), Math.max(24, 3 * max));
      return { available: true, entities: selectEntities(snapshot, request, hits, max) };
    },
  };
}

/** The window's graph context, over the graph client. */
export const graphContext: GraphContext = createGraphContext(graphClient);
