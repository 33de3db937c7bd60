// The ontology's reasoner: forward chaining of the schema's axioms (super, equivalent and
// disjoint types; link roles with inverses, symmetry, super properties, transitivity, chains,
// reflexivity and cardinalities) over the asserted entity graph, to a bounded fixed point. It
// reads only its arguments and answers the inferred types and relations and the violations found
// on the final state; the refresh stores them.
import type { ObjectType } from "./objectTypes";

export interface ReasonerNode {
  id: string;
  kind?: string;
  name?: string;
  type?: string;
  objectType?: string;
}

export interface ReasonerEdge {
  source: string;
  target: string;
  predicate: string;
  inferred?: boolean;
}

export interface ReasonerOptions {
  /** Passes at most (default 16, at least 1). */
  maxIterations?: number;
  /** Inferred relations at most (default 20,000, at least 1). */
  maxInferredRelations?: number;
}

export interface InferredType {
  entityId: string;
  types: string[];
}

export interface InferredRelation {
  source: string;
  target: string;
  predicate: string;
  rule: string;
}

export interface ViolationRecord {
  id: string;
  kind: string;
  severity: "error";
  message: string;
  subject: string;
  predicate: string;
}

export interface ReasoningResult {
  inferredTypes: InferredType[];
  inferredRelations: InferredRelation[];
  violations: ViolationRecord[];
  iterations: number;
  truncated: boolean;
}

export const DEFAULT_MAX_ITERATIONS = 16;
export const DEFAULT_MAX_INFERRED = 20_000;

interface Role {
  name: string;
  domains: Set<string>;
  ranges: Set<string>;
  inverseOf: Set<string>;
  superProperties: Set<string>;
  propertyChains: string[][];
  transitive: boolean;
  symmetric: boolean;
  asymmetric: boolean;
  reflexive: boolean;
  irreflexive: boolean;
  cardinalities: Set<string>;
}

type SchemaInput = { objectTypes: readonly Partial<ObjectType>[] };
type GraphInput = { nodes: readonly ReasonerNode[]; edges: readonly ReasonerEdge[] };

const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : "");
const names = (v: unknown): string[] => (Array.isArray(v) ? v.map(trimmed).filter((s) => s !== "") : []);

function newRole(name: string): Role {
  return {
    name,
    domains: new Set(),
    ranges: new Set(),
    inverseOf: new Set(),
    superProperties: new Set(),
    propertyChains: [],
    transitive: false,
    symmetric: false,
    asymmetric: false,
    reflexive: false,
    irreflexive: false,
    cardinalities: new Set(),
  };
}

/** One role per link name, merged over every type that declares it; inverses made mutual. */
function roleTable(types: readonly Partial<ObjectType>[]): Map<string, Role> {
  const roles = new Map<string, Role>();
  const roleOf = (name: string) => {
    let role = roles.get(name);
    if (!role) roles.set(name, (role = newRole(name)));
    return role;
  };
  for (const type of types) {
    const domain = trimmed(type.apiName);
    for (const link of type.links ?? []) {
      const name = trimmed(link?.apiName);
      if (name === "") continue;
      const role = roleOf(name);
      if (domain !== "") role.domains.add(domain);
      const range = trimmed(link.targetType);
      if (range !== "") role.ranges.add(range);
      const inverse = trimmed(link.inverseOf);
      if (inverse !== "") role.inverseOf.add(inverse);
      const sup = trimmed(link.superProperty);
      if (sup !== "") role.superProperties.add(sup);
      const chain = names(link.propertyChain);
      if (chain.length >= 2) role.propertyChains.push(chain);
      role.transitive ||= link.transitive === true;
      role.symmetric ||= link.symmetric === true;
      role.asymmetric ||= link.asymmetric === true;
      role.reflexive ||= link.reflexive === true;
      role.irreflexive ||= link.irreflexive === true;
      const cardinality = trimmed(link.cardinality);
      if (cardinality !== "") role.cardinalities.add(cardinality);
    }
  }
  for (const role of [...roles.values()]) for (const q of role.inverseOf) roleOf(q).inverseOf.add(role.name);
  return roles;
}

/** Every type reachable over super types and equivalences (both ways), breadth first, once per type. */
function ancestryOf(types: readonly Partial<ObjectType>[]): (type: string) => readonly string[] {
  const up = new Map<string, Set<string>>();
  const edge = (from: string, to: string) => {
    if (from === "" || to === "" || from === to) return;
    let set = up.get(from);
    if (!set) up.set(from, (set = new Set()));
    set.add(to);
  };
  for (const t of types) {
    const name = trimmed(t.apiName);
    for (const s of names(t.superTypes)) edge(name, s);
    for (const e of names(t.equivalentTypes)) {
      edge(name, e);
      edge(e, name);
    }
  }
  const memo = new Map<string, readonly string[]>();
  return (type) => {
    const known = memo.get(type);
    if (known) return known;
    const seen = new Set([type]);
    const out: string[] = [];
    const queue = [type];
    for (let i = 0; i < queue.length; i++) {
      for (const next of up.get(queue[i]) ?? []) {
        if (seen.has(next)) continue;
        seen.add(next);
        out.push(next);
        queue.push(next);
      }
    }
    memo.set(type, out);
    return out;
  };
}

/** The relation set with an index by predicate and source. */
class Relations {
  readonly keys = new Set<string>();
  readonly list: { source: string; target: string; predicate: string }[] = [];
  readonly inferred: InferredRelation[] = [];
  private readonly bySource = new Map<string, Map<string, string[]>>();
  private readonly byPredicate = new Map<string, { source: string; target: string }[]>();

  has(source: string, predicate: string, target: string): boolean {
    return this.keys.has(`${source}\u0000${predicate}\u0000${target}`);
  }

  put(source: string, predicate: string, target: string): boolean {
    const key = `${source}\u0000${predicate}\u0000${target}`;
    if (this.keys.has(key)) return false;
    this.keys.add(key);
    this.list.push({ source, target, predicate });
    let sources = this.bySource.get(predicate);
    if (!sources) this.bySource.set(predicate, (sources = new Map()));
    const targets = sources.get(source);
    if (targets) targets.push(target);
    else sources.set(source, [target]);
    let all = this.byPredicate.get(predicate);
    if (!all) this.byPredicate.set(predicate, (all = []));
    all.push({ source, target });
    return true;
  }

  of(predicate: string): readonly { source: string; target: string }[] {
    return this.byPredicate.get(predicate) ?? [];
  }

  targets(predicate: string, source: string): readonly string[] {
    return this.bySource.get(predicate)?.get(source) ?? [];
  }
}

const collator = new Intl.Collator();
const byCodeUnit = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Applies the schema's axioms to the graph; reads nothing else and changes nothing. */
export function reasonOntology(schema: SchemaInput, graph: GraphInput, options: ReasonerOptions = {}): ReasoningResult {
  const maxIterations = Math.max(1, Math.floor(options.maxIterations ?? DEFAULT_MAX_ITERATIONS));
  const maxInferred = Math.max(1, Math.floor(options.maxInferredRelations ?? DEFAULT_MAX_INFERRED));
  const types = schema.objectTypes ?? [];
  const typeNames = new Set(types.map((t) => trimmed(t.apiName)).filter((n) => n !== ""));
  const roles = roleTable(types);
  const ancestry = ancestryOf(types);

  const nodeIds = new Set<string>();
  const asserted = new Map<string, Set<string>>();
  const typeSets = new Map<string, Set<string>>();
  for (const node of graph.nodes) {
    if (typeof node.id !== "string" || node.id === "" || nodeIds.has(node.id)) continue;
    nodeIds.add(node.id);
    const objectType = trimmed(node.objectType);
    const type = trimmed(node.type);
    const own = objectType !== "" ? [objectType] : typeNames.has(type) ? [type] : [];
    asserted.set(node.id, new Set(own));
    const set = new Set<string>();
    for (const t of own) {
      set.add(t);
      for (const a of ancestry(t)) set.add(a);
    }
    typeSets.set(node.id, set);
  }

  const relations = new Relations();
  for (const edge of graph.edges) {
    if (edge.inferred === true) continue;
    const predicate = trimmed(edge.predicate);
    if (predicate === "" || !nodeIds.has(edge.source) || !nodeIds.has(edge.target)) continue;
    relations.put(edge.source, predicate, edge.target);
  }

  let truncated = false;
  let changed = false;
  const infer = (source: string, predicate: string, target: string, rule: string) => {
    if (source === "" || target === "" || predicate === "" || !nodeIds.has(source) || !nodeIds.has(target)) return;
    if (relations.has(source, predicate, target)) return;
    if (relations.inferred.length >= maxInferred) {
      truncated = true;
      return;
    }
    relations.put(source, predicate, target);
    relations.inferred.push({ source, target, predicate, rule });
    changed = true;
  };
  const addTypes = (node: string, more: Iterable<string>) => {
    const set = typeSets.get(node);
    if (!set) return;
    for (const t of more) {
      if (set.has(t)) continue;
      set.add(t);
      changed = true;
      for (const a of ancestry(t)) if (!set.has(a)) set.add(a);
    }
  };

  /** Every a → z along the predicates, joining end to start over the relations present now. */
  const follow = (chain: readonly string[]): [string, string][] => {
    let paths: [string, string][] = relations.of(chain[0]).map((r) => [r.source, r.target]);
    for (let i = 1; i < chain.length && paths.length > 0; i++) {
      const next: [string, string][] = [];
      const seen = new Set<string>();
      for (const [a, b] of paths) {
        for (const c of relations.targets(chain[i], b)) {
          const key = `${a}\u0000${c}`;
          if (seen.has(key)) continue;
          seen.add(key);
          next.push([a, c]);
        }
      }
      paths = next;
    }
    return paths;
  };

  let iterations = 0;
  let quiet = false;
  const roleList = [...roles.values()];
  while (iterations < maxIterations) {
    iterations++;
    changed = false;
    const start = relations.list.length;
    // 1. typing by domains and ranges
    for (let i = 0; i < start; i++) {
      const r = relations.list[i];
      const role = roles.get(r.predicate);
      if (!role) continue;
      addTypes(r.source, role.domains);
      addTypes(r.target, role.ranges);
    }
    // 2. inverses, symmetry and super properties of the relations present at the pass's start
    for (let i = 0; i < start; i++) {
      const { source, target, predicate: p } = relations.list[i];
      const role = roles.get(p);
      if (!role) continue;
      for (const q of role.inverseOf) infer(target, q, source, `inverseOf(${p})`);
      if (role.symmetric) infer(target, p, source, `symmetric(${p})`);
      for (const q of role.superProperties) infer(source, q, target, `subPropertyOf(${p})`);
    }
    // 3. transitivity, chains and reflexivity over the relations present now
    for (const role of roleList) {
      const r = role.name;
      if (role.transitive) for (const [a, c] of follow([r, r])) infer(a, r, c, `transitive(${r})`);
      for (const chain of role.propertyChains) {
        const rule = `propertyChain(${chain.join(",")})`;
        for (const [a, z] of follow(chain)) infer(a, r, z, rule);
      }
      if (role.reflexive) {
        for (const node of nodeIds) {
          const set = typeSets.get(node)!;
          if (role.domains.size === 0 || [...role.domains].some((d) => set.has(d))) infer(node, r, node, `reflexive(${r})`);
        }
      }
    }
    if (!changed) {
      quiet = true;
      break;
    }
    if (truncated) break;
  }
  if (!quiet) truncated = true;

  const inferredTypes: InferredType[] = [];
  for (const [id, set] of typeSets) {
    const own = asserted.get(id)!;
    const extra = [...set].filter((t) => !own.has(t)).sort(byCodeUnit);
    if (extra.length > 0) inferredTypes.push({ entityId: id, types: extra });
  }
  inferredTypes.sort((a, b) => collator.compare(a.entityId, b.entityId));
  const inferredRelations = [...relations.inferred].sort(
    (a, b) => collator.compare(a.source, b.source) || collator.compare(a.predicate, b.predicate) || collator.compare(a.target, b.target),
  );
  const violations = findViolations(types, roles, typeSets, relations);
  return { inferredTypes, inferredRelations, violations, iterations, truncated };
}

function findViolations(
  types: readonly Partial<ObjectType>[],
  roles: Map<string, Role>,
  typeSets: Map<string, Set<string>>,
  relations: Relations,
): ViolationRecord[] {
  const found = new Map<string, ViolationRecord>();
  const add = (kind: string, parts: [string, string, string], message: string, subject: string, predicate = "") => {
    const id = [kind, ...parts].join(":");
    if (!found.has(id)) found.set(id, { id, kind, severity: "error", message, subject, predicate });
  };
  const disjoint = new Map<string, string[]>();
  for (const t of types) {
    const name = trimmed(t.apiName);
    const list = names(t.disjointTypes);
    if (name !== "" && list.length > 0) disjoint.set(name, [...(disjoint.get(name) ?? []), ...list]);
  }
  if (disjoint.size > 0) {
    for (const [node, set] of typeSets) {
      for (const a of set) {
        for (const b of disjoint.get(a) ?? []) {
          if (!set.has(b)) continue;
          add("disjoint-types", [node, "", [a, b].sort(byCodeUnit).join("|")], `개체 "${node}"가 상호배타 타입 ${a}, ${b}에 동시에 속합니다.`, node);
        }
      }
    }
  }
  for (const role of roles.values()) {
    const r = role.name;
    if (role.symmetric && role.asymmetric) add("role-axiom-conflict", [r, "symmetric+asymmetric", ""], `역할 ${r}가 symmetric와 asymmetric로 동시에 선언되었습니다.`, r, r);
    if (role.reflexive && role.irreflexive) add("role-axiom-conflict", [r, "reflexive+irreflexive", ""], `역할 ${r}가 reflexive와 irreflexive로 동시에 선언되었습니다.`, r, r);
    const edges = relations.of(r);
    if (edges.length === 0) continue;
    if (role.irreflexive) {
      for (const e of edges) if (e.source === e.target) add("irreflexive-role", [e.source, r, ""], `irreflexive 역할 ${r}에 자기 관계가 존재합니다.`, e.source, r);
    }
    if (role.asymmetric) {
      for (const e of edges) {
        if (e.source === e.target || !relations.has(e.target, r, e.source)) continue;
        const pair = [e.source, e.target].sort(byCodeUnit).join("|");
        add("asymmetric-role", [pair, r, ""], `asymmetric 역할 ${r}가 양방향으로 존재합니다: ${pair}.`, pair, r);
      }
    }
    for (const cardinality of role.cardinalities) {
      const manyTargets = cardinality === "ONE_TO_ONE" || cardinality === "MANY_TO_ONE";
      const manySources = cardinality === "ONE_TO_ONE" || cardinality === "ONE_TO_MANY";
      if (manyTargets) {
        const targets = new Map<string, Set<string>>();
        for (const e of edges) (targets.get(e.source) ?? targets.set(e.source, new Set()).get(e.source)!).add(e.target);
        for (const [source, set] of targets) {
          if (set.size > 1) add("cardinality", [source, r, source], `${r} ${cardinality}: ${source}에 서로 다른 대상 ${set.size}개가 연결됩니다.`, source, r);
        }
      }
      if (manySources) {
        const sources = new Map<string, Set<string>>();
        for (const e of edges) (sources.get(e.target) ?? sources.set(e.target, new Set()).get(e.target)!).add(e.source);
        for (const [target, set] of sources) {
          if (set.size > 1) add("cardinality", [target, r, target], `${r} ${cardinality}: ${target}에 서로 다른 소스 ${set.size}개가 연결됩니다.`, target, r);
        }
      }
    }
  }
  return [...found.values()].sort((a, b) => collator.compare(a.id, b.id));
}
