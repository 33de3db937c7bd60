// The ontology explorer's model: the type list's filter and automatic choice, a link's line with
// its role facts, the distinct sources of a type's instances, and the instances table's columns.
import { readInstance } from "./actionValues";
import type { ObjectLink, ObjectType } from "./objectTypes";
import { parseSourceList, type OntologySource } from "./sources";

/** Types whose apiName or display contains the filter, ignoring case. */
export function filterTypes(types: readonly ObjectType[], filter: string): ObjectType[] {
  const q = filter.trim().toLowerCase();
  if (q === "") return [...types];
  return types.filter((t) => t.apiName.toLowerCase().includes(q) || t.display.toLowerCase().includes(q));
}

/** The selection kept when it still names a type, else the first type (or none). */
export function chooseType(types: readonly ObjectType[], selected: string | null): string | null {
  if (selected != null && types.some((t) => t.apiName === selected)) return selected;
  return types[0]?.apiName ?? null;
}

export const typeTitle = (t: ObjectType): string => `${t.display || t.apiName} (${t.apiName})`;

/** "<apiName>: <type> → <target or ?> (<cardinality>)" and the role facts joined by " · ". */
export function linkLine(owner: string, l: ObjectLink): string {
  const facts: string[] = [];
  if (l.superProperty) facts.push(`subPropertyOf ${l.superProperty}`);
  if (l.inverseOf) facts.push(`inverseOf ${l.inverseOf}`);
  for (const f of ["transitive", "symmetric", "asymmetric", "reflexive", "irreflexive"] as const) if (l[f]) facts.push(f);
  if (l.propertyChain.length > 0) facts.push(`chain ${l.propertyChain.join(" ∘ ")}`);
  const head = `${l.apiName}: ${owner} → ${l.targetType || "?"} (${l.cardinality})`;
  return facts.length > 0 ? `${head} ${facts.join(" · ")}` : head;
}

export interface ObjectRow {
  id: string;
  objectType: string;
  title: string;
  primaryKey: string;
  props: Record<string, unknown>;
  sources: OntologySource[];
}

/** An instance as the explorer reads it (props an object, sources parsed). */
export function objectRow(raw: Record<string, unknown>): ObjectRow {
  const { id, objectType, title, primaryKey, props } = readInstance(raw);
  return { id, objectType, title, primaryKey, props, sources: parseSourceList(raw.sources) };
}

/** The distinct sources (by kind and ref) of the instances, in order. */
export function instanceSources(rows: readonly ObjectRow[]): OntologySource[] {
  const seen = new Set<string>();
  const out: OntologySource[] = [];
  for (const r of rows)
    for (const s of r.sources) {
      const key = `${s.kind}\u0000${s.ref}`;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(s);
    }
  return out;
}

/** The first three properties that are not the primary key. */
export const instanceColumns = (t: ObjectType) => t.properties.filter((p) => p.apiName !== t.primaryKey).slice(0, 3);
