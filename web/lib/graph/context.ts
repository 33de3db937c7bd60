// What the knowledge graph knows about a few words: the entities that match them (by name, type,
// summary and property values, and by meaning through the semantic search), each with the
// documents and items it came from and a score, plus their direct neighbours one point lower.
// It only reads. The graph is loaded once per workspace per minute (the ontology snapshot the
// ontology's changes drop); with the database closed, a failed read or an empty ontology the
// answer is "not available". Everything goes through the client's commands, so outside text
// never becomes part of a query.
import { normalizeRoot } from "@/lib/paths";

import { graphClient, type AnalyzedDoc, type GraphClient, type OntologyGraph, type OntologyNode } from "./client";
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

/** A node's best score over the terms: 4 for its name, 3 for a shared start, 2 for one within the other or within its type, 1 within its instance's texts. */
function lexicalScore(node: OntologyNode, instance: Json | undefined, terms: readonly string[]): number {
  const name = norm(node.name);
  const type = norm(node.type);
  const texts = instanceTexts(instance);
  let best = 0;
  for (const t of terms) {
    if (name !== "" && name === t) return 4;
    if (name !== "" && (name.startsWith(t) || t.startsWith(name))) best = Math.max(best, 3);
    else if ((name !== "" && (name.includes(t) || t.includes(name))) || type.includes(t)) best = Math.max(best, 2);
    else if (texts.some((x) => x.includes(t))) best = Math.max(best, 1);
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
  const nodes = new Map(snapshot.graph.nodes.map((n) => [n.id, n]));
  const neighbours = new Map<string, Set<string>>();
  const link = (a: string, b: string) => (neighbours.get(a) ?? neighbours.set(a, new Set()).get(a)!).add(b);
  for (const e of snapshot.graph.edges) {
    if (e.source === e.target) continue;
    link(e.source, e.target);
    link(e.target, e.source);
  }
  const degree = (id: string) => neighbours.get(id)?.size ?? 0;
  const terms = request.terms.map(norm).filter((t) => t !== "");
  const refs = new Set((request.refs ?? []).map(norm));
  const scores = new Map<string, number>();

  if (terms.length === 0 && refs.size === 0) {
    for (const id of [...nodes.keys()].sort((a, b) => degree(b) - degree(a) || nodes.get(a)!.name.localeCompare(nodes.get(b)!.name)).slice(0, max))
      scores.set(id, 1);
  } else {
    for (const n of nodes.values()) {
      let s = lexicalScore(n, snapshot.instances.get(n.id), terms);
      if (refs.size > 0 && n.sources.some((src) => refs.has(norm(src.ref)))) s += 4;
      if (s > 0) scores.set(n.id, s);
    }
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
    .sort((a, b) => b.score - a.score || degree(b.node.id) - degree(a.node.id) || a.node.name.localeCompare(b.node.name))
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
      const query = request.terms.join(" ").trim();
      const hits = query === "" ? [] : await client.semanticSearch(root, query, Math.max(24, 3 * max), SEMANTIC_MIN_SCORE).catch(() => []);
      return { available: true, entities: selectEntities(snapshot, request, hits, max) };
    },
  };
}

/** The window's graph context, over the graph client. */
export const graphContext: GraphContext = createGraphContext(graphClient);
