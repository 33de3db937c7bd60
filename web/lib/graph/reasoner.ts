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

/** The relations of one predicate between node numbers, in arrival order and by source. */
class PredicateRelations {
  readonly sources: number[] = [];
  readonly targets: number[] = [];
  readonly out = new Map<number, Set<number>>();

  has(source: number, target: number): boolean {
    return this.out.get(source)?.has(target) === true;
  }

  put(source: number, target: number): boolean {
    let set = this.out.get(source);
    if (!set) this.out.set(source, (set = new Set()));
    else if (set.has(target)) return false;
    set.add(target);
    this.sources.push(source);
    this.targets.push(target);
    return true;
  }
}

const NO_TARGETS: ReadonlySet<number> = new Set();

/** The relation set: per predicate, between node numbers. */
class Relations {
  readonly byPredicate = new Map<string, PredicateRelations>();
  readonly inferred: { source: number; target: number; predicate: string; rule: string }[] = [];

  of(predicate: string): PredicateRelations | undefined {
    return this.byPredicate.get(predicate);
  }

  has(source: number, predicate: string, target: number): boolean {
    return this.byPredicate.get(predicate)?.has(source, target) === true;
  }

  put(source: number, predicate: string, target: number): boolean {
    let rel = this.byPredicate.get(predicate);
    if (!rel) this.byPredicate.set(predicate, (rel = new PredicateRelations()));
    return rel.put(source, target);
  }

  targets(predicate: string, source: number): ReadonlySet<number> {
    return this.byPredicate.get(predicate)?.out.get(source) ?? NO_TARGETS;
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

  // nodes by number, in the graph's order
  const ids: string[] = [];
  const numberOf = new Map<string, number>();
  const asserted: Set<string>[] = [];
  const typeSets: Set<string>[] = [];
  for (const node of graph.nodes) {
    if (typeof node.id !== "string" || node.id === "" || numberOf.has(node.id)) continue;
    numberOf.set(node.id, ids.length);
    ids.push(node.id);
    const objectType = trimmed(node.objectType);
    const type = trimmed(node.type);
    const own = objectType !== "" ? [objectType] : typeNames.has(type) ? [type] : [];
    asserted.push(new Set(own));
    const set = new Set<string>();
    for (const t of own) {
      set.add(t);
      for (const a of ancestry(t)) set.add(a);
    }
    typeSets.push(set);
  }

  const relations = new Relations();
  for (const edge of graph.edges) {
    if (edge.inferred === true) continue;
    const predicate = trimmed(edge.predicate);
    const source = numberOf.get(edge.source);
    const target = numberOf.get(edge.target);
    if (predicate === "" || source === undefined || target === undefined) continue;
    relations.put(source, predicate, target);
  }

  let truncated = false;
  let changed = false;
  const infer = (source: number, predicate: string, target: number, rule: string) => {
    if (predicate === "" || relations.has(source, predicate, target)) return;
    if (relations.inferred.length >= maxInferred) {
      truncated = true;
      return;
    }
    relations.put(source, predicate, target);
    relations.inferred.push({ source, target, predicate, rule });
    changed = true;
  };
  const addTypes = (node: number, more: ReadonlySet<string>) => {
    if (more.size === 0) return;
    const set = typeSets[node];
    for (const t of more) {
      if (set.has(t)) continue;
      set.add(t);
      changed = true;
      for (const a of ancestry(t)) set.add(a);
    }
  };

  /**
   * Calls `emit` with every a → z along the predicates, joining end to start over the relations
   * present now; stops early when `emit` answers false.
   */
  const follow = (chain: readonly string[], emit: (a: number, z: number) => boolean): void => {
    const first = relations.of(chain[0]);
    if (!first) return;
    if (chain.length === 2) {
      const next = relations.of(chain[1]);
      if (!next) return;
      const n = first.sources.length;
      for (let i = 0; i < n; i++) {
        const ends = next.out.get(first.targets[i]);
        if (!ends) continue;
        const a = first.sources[i];
        for (const z of ends) if (!emit(a, z)) return;
      }
      return;
    }
    let paths = new Map<number, Set<number>>();
    for (const [a, ends] of first.out) paths.set(a, new Set(ends));
    for (let step = 1; step < chain.length; step++) {
      const last = step === chain.length - 1;
      const next = new Map<number, Set<number>>();
      for (const [a, ends] of paths) {
        const reached = last ? null : new Set<number>();
        for (const b of ends) {
          for (const c of relations.targets(chain[step], b)) {
            if (reached) reached.add(c);
            else if (!emit(a, c)) return;
          }
        }
        if (reached && reached.size > 0) next.set(a, reached);
      }
      paths = next;
    }
  };

  /** Infers what a role rule finds over the relations present when the rule starts. */
  const applyRule = (predicate: string, rule: string, find: (emit: (a: number, z: number) => boolean) => void) => {
    const own = relations.of(predicate);
    const found: number[] = [];
    const seen = new Map<number, Set<number>>();
    find((a, z) => {
      if (own?.has(a, z)) return true;
      let ends = seen.get(a);
      if (!ends) seen.set(a, (ends = new Set()));
      else if (ends.has(z)) return true;
      if (relations.inferred.length + found.length / 2 >= maxInferred) {
        truncated = true;
        return false;
      }
      ends.add(z);
      found.push(a, z);
      return true;
    });
    for (let i = 0; i < found.length; i += 2) infer(found[i], predicate, found[i + 1], rule);
  };

  let iterations = 0;
  let quiet = false;
  const roleList = [...roles.values()];
  while (iterations < maxIterations) {
    iterations++;
    changed = false;
    const atStart = [...relations.byPredicate].map(([p, rel]) => [p, rel, rel.sources.length] as const);
    // 1. typing by domains and ranges
    for (const [p, rel, n] of atStart) {
      const role = roles.get(p);
      if (!role || (role.domains.size === 0 && role.ranges.size === 0)) continue;
      for (let i = 0; i < n; i++) {
        addTypes(rel.sources[i], role.domains);
        addTypes(rel.targets[i], role.ranges);
      }
    }
    // 2. inverses, symmetry and super properties of the relations present at the pass's start
    for (const [p, rel, n] of atStart) {
      const role = roles.get(p);
      if (!role) continue;
      const inverseRule = `inverseOf(${p})`;
      const symmetricRule = `symmetric(${p})`;
      const superRule = `subPropertyOf(${p})`;
      for (let i = 0; i < n; i++) {
        const source = rel.sources[i];
        const target = rel.targets[i];
        for (const q of role.inverseOf) infer(target, q, source, inverseRule);
        if (role.symmetric) infer(target, p, source, symmetricRule);
        for (const q of role.superProperties) infer(source, q, target, superRule);
      }
    }
    // 3. transitivity, chains and reflexivity over the relations present now
    for (const role of roleList) {
      const r = role.name;
      if (role.transitive) applyRule(r, `transitive(${r})`, (emit) => follow([r, r], emit));
      for (const chain of role.propertyChains) applyRule(r, `propertyChain(${chain.join(",")})`, (emit) => follow(chain, emit));
      if (role.reflexive) {
        const rule = `reflexive(${r})`;
        for (let node = 0; node < ids.length; node++) {
          const set = typeSets[node];
          if (role.domains.size === 0 || [...role.domains].some((d) => set.has(d))) infer(node, r, node, rule);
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

  // locale order of the node ids and predicates, computed once
  const nodeRank = new Int32Array(ids.length);
  ids
    .map((id, i) => ({ id, i }))
    .sort((a, b) => collator.compare(a.id, b.id))
    .forEach((e, rank) => (nodeRank[e.i] = rank));
  const predicateRank = new Map([...relations.byPredicate.keys()].sort(collator.compare).map((p, rank) => [p, rank]));

  const inferredTypes: InferredType[] = [];
  const typed: number[] = [];
  for (let node = 0; node < ids.length; node++) {
    const own = asserted[node];
    const extra = [...typeSets[node]].filter((t) => !own.has(t));
    if (extra.length === 0) continue;
    typed.push(node);
    inferredTypes.push({ entityId: ids[node], types: extra.sort(byCodeUnit) });
  }
  const typeOrder = typed.map((node, i) => ({ rank: nodeRank[node], i })).sort((a, b) => a.rank - b.rank);
  const sortedTypes = typeOrder.map((e) => inferredTypes[e.i]);
  const inferredRelations = [...relations.inferred]
    .sort((a, b) => nodeRank[a.source] - nodeRank[b.source] || predicateRank.get(a.predicate)! - predicateRank.get(b.predicate)! || nodeRank[a.target] - nodeRank[b.target])
    .map((r) => ({ source: ids[r.source], target: ids[r.target], predicate: r.predicate, rule: r.rule }));
  const violations = findViolations(types, roles, ids, typeSets, relations);
  return { inferredTypes: sortedTypes, inferredRelations, violations, iterations, truncated };
}

function findViolations(
  types: readonly Partial<ObjectType>[],
  roles: Map<string, Role>,
  ids: readonly string[],
  typeSets: readonly Set<string>[],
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
    typeSets.forEach((set, n) => {
      for (const a of set) {
        for (const b of disjoint.get(a) ?? []) {
          if (!set.has(b)) continue;
          const node = ids[n];
          add("disjoint-types", [node, "", [a, b].sort(byCodeUnit).join("|")], `개체 "${node}"가 상호배타 타입 ${a}, ${b}에 동시에 속합니다.`, node);
        }
      }
    });
  }
  for (const role of roles.values()) {
    const r = role.name;
    if (role.symmetric && role.asymmetric) add("role-axiom-conflict", [r, "symmetric+asymmetric", ""], `역할 ${r}가 symmetric와 asymmetric로 동시에 선언되었습니다.`, r, r);
    if (role.reflexive && role.irreflexive) add("role-axiom-conflict", [r, "reflexive+irreflexive", ""], `역할 ${r}가 reflexive와 irreflexive로 동시에 선언되었습니다.`, r, r);
    const rel = relations.of(r);
    if (!rel) continue;
    const n = rel.sources.length;
    if (role.irreflexive) {
      for (let i = 0; i < n; i++) {
        if (rel.sources[i] !== rel.targets[i]) continue;
        const node = ids[rel.sources[i]];
        add("irreflexive-role", [node, r, ""], `irreflexive 역할 ${r}에 자기 관계가 존재합니다.`, node, r);
      }
    }
    if (role.asymmetric) {
      for (let i = 0; i < n; i++) {
        const s = rel.sources[i];
        const t = rel.targets[i];
        if (s === t || !rel.has(t, s)) continue;
        const pair = [ids[s], ids[t]].sort(byCodeUnit).join("|");
        add("asymmetric-role", [pair, r, ""], `asymmetric 역할 ${r}가 양방향으로 존재합니다: ${pair}.`, pair, r);
      }
    }
    for (const cardinality of role.cardinalities) {
      if (cardinality === "ONE_TO_ONE" || cardinality === "MANY_TO_ONE") {
        for (const [s, targets] of rel.out) {
          if (targets.size <= 1) continue;
          const source = ids[s];
          add("cardinality", [source, r, source], `${r} ${cardinality}: ${source}에 서로 다른 대상 ${targets.size}개가 연결됩니다.`, source, r);
        }
      }
      if (cardinality === "ONE_TO_ONE" || cardinality === "ONE_TO_MANY") {
        const sources = new Map<number, number>();
        for (let i = 0; i < n; i++) sources.set(rel.targets[i], (sources.get(rel.targets[i]) ?? 0) + 1);
        for (const [t, count] of sources) {
          if (count <= 1) continue;
          const target = ids[t];
          add("cardinality", [target, r, target], `${r} ${cardinality}: ${target}에 서로 다른 소스 ${count}개가 연결됩니다.`, target, r);
        }
      }
    }
  }
  return [...found.values()].sort((a, b) => collator.compare(a.id, b.id));
}
