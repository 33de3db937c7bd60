// The object-type record: the schema of a workspace's ontology as the front end holds it. The
// back end stores a type as five texts and six JSON lists; what a property, a link and an action
// look like is settled here, by `normalizeObjectType`, which every type read from the graph or
// from a language model goes through.
import { isRecord } from "./clean";
import { normalizeObjectAction, type ObjectAction } from "./objectActions";
import { PROPERTY_TYPES, cleanList, isTrue, nameList, optionalText, textOf, uniqueBy, type PropertyType } from "./objectValues";

export interface ObjectProperty {
  apiName: string;
  display: string;
  type: PropertyType;
  required: boolean;
  isPrimaryKey: boolean;
}

export const CARDINALITIES = ["ONE_TO_ONE", "ONE_TO_MANY", "MANY_TO_ONE", "MANY_TO_MANY"] as const;
export type Cardinality = (typeof CARDINALITIES)[number];

export interface ObjectLink {
  apiName: string;
  display?: string;
  targetType: string;
  cardinality: Cardinality;
  superProperty?: string;
  inverseOf?: string;
  transitive: boolean;
  symmetric: boolean;
  asymmetric: boolean;
  reflexive: boolean;
  irreflexive: boolean;
  /** The predicates whose chain implies this link. */
  propertyChain: string[];
}

export interface ObjectType {
  apiName: string;
  display: string;
  icon?: string;
  /** The `apiName` of the property that identifies an instance ("" without properties). */
  primaryKey: string;
  summary?: string;
  superTypes: string[];
  equivalentTypes: string[];
  disjointTypes: string[];
  properties: ObjectProperty[];
  links: ObjectLink[];
  actions: ObjectAction[];
}

export const LINK_FLAGS = ["transitive", "symmetric", "asymmetric", "reflexive", "irreflexive"] as const;
const AXIOM_LISTS = ["superTypes", "equivalentTypes", "disjointTypes"] as const;
const LISTS = [...AXIOM_LISTS, "properties", "links", "actions"] as const;
const TEXTS = ["apiName", "display", "icon", "primaryKey", "summary"] as const;

export function emptyObjectType(apiName = "", display = ""): ObjectType {
  return {
    apiName,
    display,
    primaryKey: "",
    summary: "",
    superTypes: [],
    equivalentTypes: [],
    disjointTypes: [],
    properties: [],
    links: [],
    actions: [],
  };
}

function property(v: unknown): ObjectProperty | null {
  if (!isRecord(v)) return null;
  const type = textOf(v.type).trim().toLowerCase();
  return {
    apiName: textOf(v.apiName).trim(),
    display: textOf(v.display).trim(),
    type: (PROPERTY_TYPES as readonly string[]).includes(type) ? (type as PropertyType) : "string",
    required: isTrue(v.required),
    isPrimaryKey: false,
  };
}

function link(v: unknown): ObjectLink | null {
  if (!isRecord(v)) return null;
  const cardinality = textOf(v.cardinality).trim().toUpperCase();
  return {
    apiName: textOf(v.apiName).trim(),
    ...optionalText("display", v.display),
    targetType: textOf(v.targetType).trim(),
    cardinality: (CARDINALITIES as readonly string[]).includes(cardinality) ? (cardinality as Cardinality) : "MANY_TO_MANY",
    ...optionalText("superProperty", v.superProperty),
    ...optionalText("inverseOf", v.inverseOf),
    transitive: isTrue(v.transitive),
    symmetric: isTrue(v.symmetric),
    asymmetric: isTrue(v.asymmetric),
    reflexive: isTrue(v.reflexive),
    irreflexive: isTrue(v.irreflexive),
    propertyChain: nameList(v.propertyChain),
  };
}

/**
 * A type in its clean form: texts trimmed, lists cleaned and de-duplicated by name (the first
 * kept), and a primary key that names one of the properties (else the first property), which is
 * then marked as the key and required.
 */
export function normalizeObjectType(record: Partial<ObjectType> | Record<string, unknown>): ObjectType {
  const r = record as Record<string, unknown>;
  const properties = uniqueBy(cleanList(r.properties, property), (p) => p.apiName);
  const asked = textOf(r.primaryKey).trim();
  const primaryKey = properties.some((p) => p.apiName === asked) ? asked : (properties[0]?.apiName ?? "");
  for (const p of properties) {
    p.isPrimaryKey = p.apiName === primaryKey;
    if (p.isPrimaryKey) p.required = true;
  }
  return {
    apiName: textOf(r.apiName).trim(),
    display: textOf(r.display).trim(),
    ...optionalText("icon", r.icon),
    primaryKey,
    ...optionalText("summary", r.summary),
    superTypes: nameList(r.superTypes),
    equivalentTypes: nameList(r.equivalentTypes),
    disjointTypes: nameList(r.disjointTypes),
    properties,
    links: uniqueBy(cleanList(r.links, link), (l) => l.apiName),
    actions: uniqueBy(
      cleanList(r.actions, (a) => normalizeObjectAction(a)),
      (a) => a.apiName,
    ),
  };
}

/** A type from a value of unknown shape (a stored row, a model's answer). */
export function readObjectType(value: unknown): ObjectType {
  const v = isRecord(value) ? value : {};
  const shaped: Record<string, unknown> = {};
  for (const key of TEXTS) shaped[key] = textOf(v[key]);
  for (const key of LISTS) shaped[key] = Array.isArray(v[key]) ? v[key] : [];
  return normalizeObjectType(shaped);
}

/** The types of a list of unknown shape: nameless ones and repeats of a name dropped. */
export function normalizeObjectTypeList(value: unknown): ObjectType[] {
  return uniqueBy(cleanList(value, readObjectType), (t) => t.apiName);
}

/** `incoming` first, then what only `known` has; a key in both keeps the entry `pick` gives. */
function mergeKeyed<T extends { apiName: string }>(known: readonly T[], incoming: readonly T[], pick: (known: T, incoming: T) => T): T[] {
  const byName = new Map(known.map((k) => [k.apiName, k]));
  const merged = incoming.map((i) => {
    const k = byName.get(i.apiName);
    return k ? pick(k, i) : i;
  });
  const taken = new Set(incoming.map((i) => i.apiName));
  return [...merged, ...known.filter((k) => !taken.has(k.apiName))];
}

function mergeLink(known: ObjectLink, incoming: ObjectLink): ObjectLink {
  const out: ObjectLink = { ...known };
  if (out.display === undefined && incoming.display !== undefined) out.display = incoming.display;
  if (out.targetType === "") out.targetType = incoming.targetType;
  if (out.superProperty === undefined && incoming.superProperty !== undefined) out.superProperty = incoming.superProperty;
  if (out.inverseOf === undefined && incoming.inverseOf !== undefined) out.inverseOf = incoming.inverseOf;
  for (const flag of LINK_FLAGS) out[flag] = known[flag] || incoming[flag];
  out.propertyChain = known.propertyChain.length > 0 ? known.propertyChain : incoming.propertyChain;
  return out;
}

/**
 * A newly extracted definition merged into a known one of the same name: the known keeps every
 * value it has, the incoming fills gaps; lists keyed by name come in the incoming order followed
 * by what only the known has.
 */
export function mergeObjectType(existing: ObjectType, incoming: ObjectType): ObjectType {
  const union = (known: string[], more: string[]) => [...new Set([...more, ...known])];
  const gap = (known: string | undefined, more: string | undefined) => (known ? known : more);
  return normalizeObjectType({
    apiName: gap(existing.apiName, incoming.apiName),
    display: gap(existing.display, incoming.display),
    icon: gap(existing.icon, incoming.icon),
    primaryKey: gap(existing.primaryKey, incoming.primaryKey),
    summary: gap(existing.summary, incoming.summary),
    superTypes: union(existing.superTypes, incoming.superTypes),
    equivalentTypes: union(existing.equivalentTypes, incoming.equivalentTypes),
    disjointTypes: union(existing.disjointTypes, incoming.disjointTypes),
    properties: mergeKeyed(existing.properties, incoming.properties, (k) => k),
    links: mergeKeyed(existing.links, incoming.links, mergeLink),
    actions: mergeKeyed(existing.actions, incoming.actions, (k) => k),
  });
}

/** Each type of `list` into `map` by name (merged into the one there), in insertion order. */
export function mergeObjectTypesInto(map: Map<string, ObjectType>, list: readonly unknown[]): Map<string, ObjectType> {
  for (const element of list) {
    const type = normalizeObjectType(isRecord(element) ? element : {});
    if (type.apiName === "") continue;
    const known = map.get(type.apiName);
    map.set(type.apiName, known ? mergeObjectType(known, type) : type);
  }
  return map;
}

export function countSchema(types: readonly ObjectType[]): { objectTypes: number; properties: number; links: number; actions: number } {
  const sum = (pick: (t: ObjectType) => unknown[]) => types.reduce((n, t) => n + pick(t).length, 0);
  return { objectTypes: types.length, properties: sum((t) => t.properties), links: sum((t) => t.links), actions: sum((t) => t.actions) };
}
