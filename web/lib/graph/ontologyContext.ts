// The knowledge graph's extract for agent prompts: the entities most related to what a prompt is
// about (chosen as the graph context chooses them), the relations between them, their typed
// instances with a few key properties, the actions of those types, a digest of the schema and how
// fresh the graph is, rendered as a Korean block of at most 2,400 characters. It only reads, from
// the same snapshot as the graph context (one load per workspace per minute).
import { provideOntologyContext, type OntologyContextRequest } from "@/lib/agents";
import { normalizeRoot } from "@/lib/paths";

import { graphClient, type AnalyzedDoc } from "./client";
import { isRecord, text, type Json } from "./clean";
import type { ObjectType } from "./objectTypes";
import {
  edgesAmong,
  instanceCounts,
  loadOntologySnapshot,
  ontologyTerms,
  selectEntities,
  snapshotHits,
  type ContextClient,
  type ContextEntity,
  type GraphContextRequest,
  type OntologySnapshot,
} from "./context";
import { readOntologySnapshot, storeOntologySnapshot } from "./snapshot";

export interface ContextBudget {
  maxEntities: number;
  maxRelations: number;
  maxInstances: number;
  maxChars: number;
}

export const DEFAULT_CONTEXT_BUDGET: ContextBudget = { maxEntities: 12, maxRelations: 20, maxInstances: 8, maxChars: 2_400 };
export const SCHEMA_DIGEST_TYPES = 12;
export const CONTEXT_ACTIONS = 6;
export const KEY_PROPS = 4;
export const REINDEX_CHANGED = 10;
export const REINDEX_COVERAGE = 80;

export interface ContextFreshness {
  analyzedCount: number;
  /** −1 without the current documents. */
  newCount: number;
  changedCount: number;
  coveragePct: number;
  lastAnalyzedAt?: string;
}

export interface SchemaDigestEntry {
  apiName: string;
  display: string;
  count?: number;
  actionNames: string[];
}

export interface OntologyContextEntity extends ContextEntity {
  summary?: string;
  sourceRefs: string[];
}

export interface OntologyContextRelation {
  source: string;
  target: string;
  predicate: string;
  inferred: boolean;
  rule?: string;
}

export interface OntologyContextInstance {
  objectType: string;
  title: string;
  keyProps: Array<[string, string]>;
}

export interface OntologyContextAction {
  objectType: string;
  apiName: string;
  display: string;
}

export interface OntologyContext {
  available: boolean;
  stats: { objects: number; activities: number; relations: number };
  freshness: ContextFreshness;
  schemaDigest: SchemaDigestEntry[];
  entities: OntologyContextEntity[];
  relations: OntologyContextRelation[];
  instances: OntologyContextInstance[];
  actions: OntologyContextAction[];
  truncated: boolean;
  charBudget: number;
}

export interface ContextDoc {
  relPath: string;
  token: string;
}

export interface BuildOptions {
  budget?: Partial<ContextBudget>;
  docs?: readonly ContextDoc[];
}

export function unavailableContext(charBudget = DEFAULT_CONTEXT_BUDGET.maxChars): OntologyContext {
  return {
    available: false,
    stats: { objects: 0, activities: 0, relations: 0 },
    freshness: { analyzedCount: 0, newCount: -1, changedCount: -1, coveragePct: -1 },
    schemaDigest: [],
    entities: [],
    relations: [],
    instances: [],
    actions: [],
    truncated: false,
    charBudget,
  };
}

/** A budget with the caller's overrides (positive whole numbers only). */
export function contextBudget(overrides: Partial<ContextBudget> = {}): ContextBudget {
  const out = { ...DEFAULT_CONTEXT_BUDGET };
  for (const k of Object.keys(out) as Array<keyof ContextBudget>) {
    const v = overrides[k];
    if (typeof v === "number" && Number.isFinite(v) && v >= 1) out[k] = Math.floor(v);
  }
  return out;
}

const cutMark = (s: string, max: number) => {
  const v = s.replace(/\s+/g, " ").trim();
  return [...v].length > max ? `${[...v].slice(0, max).join("")}…` : v;
};

/** A property value as a short text: texts trimmed and cut to 40, numbers and booleans as text, anything else as JSON cut to 40; empty for none. */
function propText(v: unknown): string {
  if (v == null) return "";
  if (typeof v === "string") return cutMark(v, 40);
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  const json = JSON.stringify(v);
  return json === "{}" || json === "[]" ? "" : cutMark(json, 40);
}

/**
 * An instance's properties in a fixed order: those its type declares, in the type's order, then
 * the others by name. The order the values arrive in is not to be relied on (the desktop's channel
 * does not keep it), and the four shown must not change from one prompt to the next.
 */
function propertyOrder(props: Record<string, unknown>, type: ObjectType | undefined): Array<[string, unknown]> {
  const declared = new Map((type?.properties ?? []).map((p, i) => [p.apiName, i]));
  const rank = (k: string) => declared.get(k) ?? declared.size;
  return Object.entries(props).sort(([a], [b]) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
}

const docKey = (p: string) => p.normalize("NFC").replace(/\\/g, "/").replace(/^\.\//, "");

/** How fresh the graph is: the markers alone, or against the current documents. */
export function contextFreshness(markers: readonly AnalyzedDoc[], docs?: readonly ContextDoc[]): ContextFreshness {
  const times = markers.map((m) => m.at).filter((at) => Number.isFinite(Date.parse(at)));
  const lastAnalyzedAt = times.length ? times.reduce((a, b) => (Date.parse(a) >= Date.parse(b) ? a : b)) : undefined;
  const last = lastAnalyzedAt ? { lastAnalyzedAt } : {};
  if (!docs) return { analyzedCount: markers.length, newCount: -1, changedCount: -1, coveragePct: -1, ...last };
  const tokens = new Map(markers.map((m) => [docKey(m.relPath), m.token]));
  let analyzed = 0;
  let fresh = 0;
  let changed = 0;
  for (const d of docs) {
    const token = tokens.get(docKey(d.relPath));
    if (token === undefined) fresh++;
    else if (token === d.token) analyzed++;
    else changed++;
  }
  const coveragePct = docs.length === 0 ? 100 : Math.round((analyzed / docs.length) * 100);
  return { analyzedCount: analyzed, newCount: fresh, changedCount: changed, coveragePct, ...last };
}

/** The context of a snapshot for a request and the semantic hits. */
export function packageContext(
  snapshot: OntologySnapshot,
  request: GraphContextRequest,
  hits: ReadonlyArray<{ id: string; score: number }>,
  options: BuildOptions = {},
): OntologyContext {
  const budget = contextBudget(options.budget);
  const selected = selectEntities(snapshot, request, hits, budget.maxEntities);
  const instanceOf = (id: string): Json | undefined => snapshot.instances.get(id);
  const entities: OntologyContextEntity[] = selected.map((e) => {
    const summary = text(instanceOf(e.id)?.summary).trim();
    return { ...e, ...(summary ? { summary: cutMark(summary, 120) } : {}), sourceRefs: e.sources.slice(0, 2).map((s) => s.ref) };
  });

  // relations between selected entities, once per (source, predicate, target), heaviest first
  const score = new Map(selected.map((e) => [e.id, e.score]));
  const name = new Map(selected.map((e) => [e.id, e.name]));
  const seen = new Set<string>();
  const weighted: Array<{ rel: OntologyContextRelation; weight: number; order: number }> = [];
  for (const edge of edgesAmong(snapshot, new Set(score.keys()))) {
    const key = JSON.stringify([edge.source, edge.predicate, edge.target]);
    if (seen.has(key)) continue;
    seen.add(key);
    weighted.push({
      rel: {
        source: name.get(edge.source)!,
        target: name.get(edge.target)!,
        predicate: edge.predicate,
        inferred: edge.inferred,
        ...(edge.inferred && edge.rule ? { rule: edge.rule } : {}),
      },
      weight: score.get(edge.source)! + score.get(edge.target)!,
      order: weighted.length,
    });
  }
  const relations = weighted
    .sort((a, b) => b.weight - a.weight || a.order - b.order)
    .slice(0, budget.maxRelations)
    .map((w) => w.rel);

  const types = new Map(snapshot.objectTypes.map((t) => [t.apiName, t]));
  const instances: OntologyContextInstance[] = [];
  for (const e of selected) {
    if (instances.length >= budget.maxInstances) break;
    const inst = instanceOf(e.id);
    if (!inst) continue;
    const keyProps: Array<[string, string]> = [];
    if (isRecord(inst.props))
      for (const [k, v] of propertyOrder(inst.props, types.get(text(inst.objectType)))) {
        const t = propText(v);
        if (t) keyProps.push([k, t]);
        if (keyProps.length >= KEY_PROPS) break;
      }
    instances.push({ objectType: text(inst.objectType), title: text(inst.title) || e.name, keyProps });
  }

  const actions: OntologyContextAction[] = [];
  for (const typeName of [...new Set(instances.map((i) => i.objectType).filter(Boolean))]) {
    for (const a of types.get(typeName)?.actions ?? []) {
      if (actions.length >= CONTEXT_ACTIONS) break;
      actions.push({ objectType: typeName, apiName: a.apiName, display: a.display?.trim() || a.apiName });
    }
  }

  const counts = instanceCounts(snapshot);
  const schemaDigest = snapshot.objectTypes
    .map((t, i) => ({ t, i, count: counts.get(t.apiName) ?? 0 }))
    .sort((a, b) => b.count - a.count || a.i - b.i)
    .slice(0, SCHEMA_DIGEST_TYPES)
    .map(({ t, count }) => ({
      apiName: t.apiName,
      display: t.display?.trim() || t.apiName,
      ...(count > 0 ? { count } : {}),
      actionNames: t.actions.slice(0, 4).map((a) => a.display?.trim() || a.apiName),
    }));

  const { stats, graph } = snapshot;
  return {
    available: true,
    stats,
    freshness: contextFreshness(snapshot.markers, options.docs),
    schemaDigest,
    entities,
    relations,
    instances,
    actions,
    truncated: stats.objects + stats.activities > graph.nodes.length || stats.relations > graph.edges.length,
    charBudget: budget.maxChars,
  };
}

const DAY_MS = 86_400_000;
const dayStart = (t: number) => {
  const d = new Date(t);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

/** The freshness line: when the graph was last analysed, how many documents changed or are new, and the re-indexing hint. */
export function freshnessLine(f: ContextFreshness, now: number = Date.now()): string {
  let line = "온톨로지 기준: ";
  if (f.lastAnalyzedAt) {
    const days = Math.max(0, Math.round((dayStart(now) - dayStart(Date.parse(f.lastAnalyzedAt))) / DAY_MS));
    line += days === 0 ? "마지막 분석 오늘" : days === 1 ? "마지막 분석 어제" : `마지막 분석 ${days}일 전`;
  } else line += "분석 이력 없음";
  const pending = Math.max(0, f.newCount) + Math.max(0, f.changedCount);
  if (pending > 0) line += ` · 변경/신규 문서 ${pending}개`;
  if (f.coveragePct >= 0 && (pending >= REINDEX_CHANGED || f.coveragePct < REINDEX_COVERAGE)) line += " — 재인덱싱 권장";
  return line;
}

/** The context as prompts carry it; empty when unavailable; cut to the budget, ending with "…". */
export function renderOntologyContext(ctx: OntologyContext, now: number = Date.now()): string {
  if (!ctx.available) return "";
  const lines = [`개요: 객체 ${ctx.stats.objects} · 활동 ${ctx.stats.activities} · 관계 ${ctx.stats.relations}`];
  if (ctx.schemaDigest.length)
    lines.push(
      `객체 타입: ${ctx.schemaDigest
        .map((t) => `${t.display}${t.count ? `(${t.count})` : ""}${t.actionNames.length ? `[액션: ${t.actionNames.join(", ")}]` : ""}`)
        .join(" · ")}`,
    );
  if (ctx.entities.length) {
    lines.push("관련 엔티티:");
    for (const e of ctx.entities)
      lines.push(
        `- ${e.name} (${e.type}${e.kind === "activity" ? " · 활동" : ""})${e.summary ? ` — ${e.summary}` : ""}${e.sourceRefs.length ? ` (출처: ${e.sourceRefs.join(", ")})` : ""}`,
      );
  }
  if (ctx.relations.length) {
    lines.push("관계:");
    for (const r of ctx.relations) lines.push(`- ${r.source} —${r.predicate}→ ${r.target}${r.inferred && r.rule ? ` [추론: ${r.rule}]` : ""}`);
  }
  if (ctx.instances.length) {
    lines.push("인스턴스:");
    for (const i of ctx.instances)
      lines.push(`- ${i.objectType || "객체"} "${i.title}"${i.keyProps.length ? `: ${i.keyProps.map(([k, v]) => `${k}=${v}`).join(", ")}` : ""}`);
  }
  if (ctx.actions.length) lines.push(`실행 가능 액션: ${ctx.actions.map((a) => `${a.objectType}.${a.apiName}(${a.display})`).join(", ")}`);
  lines.push(freshnessLine(ctx.freshness, now));
  if (ctx.truncated) lines.push("(주의: 그래프가 조회 한도로 일부만 반영되었습니다)");
  const out = lines.join("\n");
  const max = Math.max(1, ctx.charBudget);
  return out.length > max ? `${out.slice(0, max - 1)}…` : out;
}

export interface OntologyContextBuilder {
  /** The context of a root for a request; unavailable without a usable graph. Never rejects. */
  build(root: string, request: GraphContextRequest, options?: BuildOptions): Promise<OntologyContext>;
}

/** The builder over a client; the snapshot is shared with the graph context and reused for a minute. */
export function createOntologyContextBuilder(client: ContextClient, options: { now?: () => number } = {}): OntologyContextBuilder {
  const now = options.now ?? Date.now;
  return {
    async build(root, request, buildOptions = {}) {
      const budget = contextBudget(buildOptions.budget);
      const key = normalizeRoot(root);
      let snapshot = readOntologySnapshot<OntologySnapshot>(key, now());
      if (!snapshot || !snapshot.markers) {
        const loaded = await loadOntologySnapshot(client, root);
        if (!loaded) return unavailableContext(budget.maxChars);
        storeOntologySnapshot(key, loaded, now());
        snapshot = loaded;
      }
      const hits = await snapshotHits(client, snapshot, root, request.terms.join(" "), Math.max(24, 3 * budget.maxEntities));
      try {
        return packageContext(snapshot, request, hits, { ...buildOptions, budget });
      } catch {
        return unavailableContext(budget.maxChars);
      }
    },
  };
}

/** The window's builder, over the graph client. */
export const ontologyContextBuilder: OntologyContextBuilder = createOntologyContextBuilder(graphClient);

/** The rendered block for a hub prompt's request (empty when there is nothing to carry). */
export async function ontologyContextFor(root: string, request: OntologyContextRequest, builder: OntologyContextBuilder = ontologyContextBuilder): Promise<string> {
  const ctx = await builder.build(root, { terms: request.terms, ...(request.refs ? { refs: request.refs } : {}) }, { budget: request.budget, docs: request.docs });
  return renderOntologyContext(ctx);
}

/** Hands the builder to the agent hub's prompts; answers the function that takes it back. */
export function contributeOntologyContext(builder: OntologyContextBuilder = ontologyContextBuilder): () => void {
  return provideOntologyContext({ text: (root, request) => ontologyContextFor(root, request, builder), keywords: (texts) => ontologyTerms(texts) });
}
