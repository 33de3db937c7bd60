// The type editor's model: an object type as editable rows (each with a local key while edited),
// the comma lists, the properties objects of operations edited as JSON text, and what saving
// does with the form: the clean type, or nothing for a blank apiName, and the question to ask
// when the change breaks what is stored.
import type { ActionEffect, ActionOperation, ActionParameter, ActionValidation, EffectKind, OperationKind, ParameterType } from "./objectActions";
import { normalizeObjectType, type Cardinality, type ObjectType } from "./objectTypes";
import { textOf, type PropertyType } from "./objectValues";
import { schemaChangeImpact, type SchemaChange } from "./schemaImpact";

let nextKey = 0;
/** A key for a row while it is edited; never saved. */
export const rowKey = (): string => `row-${++nextKey}`;

export interface PropertyRow {
  key: string;
  apiName: string;
  display: string;
  type: PropertyType;
  required: boolean;
}

export interface LinkRow {
  key: string;
  apiName: string;
  display: string;
  targetType: string;
  cardinality: Cardinality;
  superProperty: string;
  inverseOf: string;
  /** The chain as the comma list the field shows. */
  propertyChain: string;
  transitive: boolean;
  symmetric: boolean;
  asymmetric: boolean;
  reflexive: boolean;
  irreflexive: boolean;
}

export interface ParameterRow {
  key: string;
  name: string;
  type: ParameterType;
  objectType: string;
  required: boolean;
  display: string;
  description: string;
}

export interface OperationRow {
  key: string;
  op: OperationKind;
  objectType: string;
  target: string;
  from: string;
  to: string;
  predicate: string;
  /** The last properties object the JSON text gave. */
  properties: Record<string, string>;
  propertiesText: string;
  /** Why the JSON text was not taken, while it is not. */
  propertiesError: "" | "json" | "object";
}

export interface EffectRow {
  key: string;
  kind: EffectKind;
  title: string;
  body: string;
  folder: string;
  note: string;
  text: string;
  notes: string;
  due: string;
  list: string;
}

export interface ActionRow {
  key: string;
  apiName: string;
  display: string;
  summary: string;
  parameters: ParameterRow[];
  /** Kept as they came: the editor has no fields for them. */
  validations: ActionValidation[];
  operations: OperationRow[];
  effects: EffectRow[];
}

export interface TypeForm {
  apiName: string;
  display: string;
  icon: string;
  summary: string;
  superTypes: string;
  equivalentTypes: string;
  disjointTypes: string;
  /** The key of the property row chosen as the primary key. */
  primaryKeyRow: string;
  properties: PropertyRow[];
  links: LinkRow[];
  actions: ActionRow[];
}

/** A comma list: items trimmed, empty ones and repeats dropped. */
export function splitList(text: string): string[] {
  return [...new Set(text.split(",").map((s) => s.trim()))].filter((s) => s !== "");
}

export const newPropertyRow = (): PropertyRow => ({ key: rowKey(), apiName: "", display: "", type: "string", required: false });

export const newLinkRow = (): LinkRow => ({
  key: rowKey(),
  apiName: "",
  display: "",
  targetType: "",
  cardinality: "MANY_TO_ONE",
  superProperty: "",
  inverseOf: "",
  propertyChain: "",
  transitive: false,
  symmetric: false,
  asymmetric: false,
  reflexive: false,
  irreflexive: false,
});

export const newParameterRow = (): ParameterRow => ({
  key: rowKey(),
  name: "",
  type: "string",
  objectType: "",
  required: false,
  display: "",
  description: "",
});

const propertiesJson = (p: Record<string, string>): string => (Object.keys(p).length === 0 ? "" : JSON.stringify(p));

export function newOperationRow(o: Partial<ActionOperation> = {}): OperationRow {
  const properties = o.properties ?? {};
  return {
    key: rowKey(),
    op: o.op ?? "createObject",
    objectType: o.objectType ?? "",
    target: o.target ?? "",
    from: o.from ?? "",
    to: o.to ?? "",
    predicate: o.predicate ?? "",
    properties,
    propertiesText: propertiesJson(properties),
    propertiesError: "",
  };
}

export function newEffectRow(e: Partial<ActionEffect> = {}): EffectRow {
  return {
    key: rowKey(),
    kind: e.kind ?? "createNote",
    title: e.title ?? "",
    body: e.body ?? "",
    folder: e.folder ?? "",
    note: e.note ?? "",
    text: e.text ?? "",
    notes: e.notes ?? "",
    due: e.due ?? "",
    list: e.list ?? "",
  };
}

export const newActionRow = (): ActionRow => ({
  key: rowKey(),
  apiName: "",
  display: "",
  summary: "",
  parameters: [],
  validations: [],
  operations: [],
  effects: [],
});

/**
 * The operation with a new JSON text for its properties: taken when it is empty (no properties)
 * or parses to an object (every value turned into text); otherwise the text stays in the field
 * with its error and the properties keep their last value.
 */
export function withPropertiesText(row: OperationRow, text: string): OperationRow {
  if (text.trim() === "") return { ...row, propertiesText: text, properties: {}, propertiesError: "" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ...row, propertiesText: text, propertiesError: "json" };
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return { ...row, propertiesText: text, propertiesError: "object" };
  const properties: Record<string, string> = {};
  for (const [k, v] of Object.entries(parsed)) properties[k] = textOf(v);
  return { ...row, propertiesText: text, properties, propertiesError: "" };
}

/** The form of a type (a normalised one, or `emptyObjectType`). */
export function typeForm(type: ObjectType): TypeForm {
  const properties = type.properties.map((p) => ({ key: rowKey(), apiName: p.apiName, display: p.display, type: p.type, required: p.required }));
  const pk = type.properties.findIndex((p) => p.apiName === type.primaryKey);
  return {
    apiName: type.apiName,
    display: type.display,
    icon: type.icon ?? "",
    summary: type.summary ?? "",
    superTypes: type.superTypes.join(", "),
    equivalentTypes: type.equivalentTypes.join(", "),
    disjointTypes: type.disjointTypes.join(", "),
    primaryKeyRow: pk >= 0 ? properties[pk].key : "",
    properties,
    links: type.links.map((l) => ({
      ...newLinkRow(),
      ...l,
      display: l.display ?? "",
      superProperty: l.superProperty ?? "",
      inverseOf: l.inverseOf ?? "",
      propertyChain: l.propertyChain.join(", "),
    })),
    actions: type.actions.map((a) => ({
      key: rowKey(),
      apiName: a.apiName,
      display: a.display ?? "",
      summary: a.summary ?? "",
      parameters: (a.parameters ?? []).map((p) => ({
        ...newParameterRow(),
        ...p,
        objectType: p.objectType ?? "",
        display: p.display ?? "",
        description: p.description ?? "",
      })),
      validations: a.validations ?? [],
      operations: (a.operations ?? []).map(newOperationRow),
      effects: (a.effects ?? []).map(newEffectRow),
    })),
  };
}

const OPERATION_FIELDS: Record<OperationKind, readonly ("objectType" | "target" | "from" | "to" | "predicate")[]> = {
  createObject: ["objectType"],
  modifyObject: ["target"],
  deleteObject: ["target"],
  createRelation: ["from", "to", "predicate"],
  deleteRelation: ["from", "to", "predicate"],
};
const WITH_PROPERTIES: ReadonlySet<OperationKind> = new Set(["createObject", "modifyObject"]);

export const EFFECT_FIELDS: Record<EffectKind, readonly ("title" | "body" | "folder" | "note" | "text" | "notes" | "due" | "list")[]> = {
  createNote: ["title", "folder", "body"],
  appendToNote: ["note", "text"],
  addReminder: ["title", "due", "list", "notes"],
};

/** Only the fields of the row's kind (a field of another kind left from before is not saved). */
function pick<R, K extends keyof R>(row: R, keys: readonly K[]): Partial<Pick<R, K>> {
  const out: Partial<Pick<R, K>> = {};
  for (const k of keys) out[k] = row[k];
  return out;
}

function operationOf(row: OperationRow): ActionOperation {
  const out: ActionOperation = { op: row.op, ...pick(row, OPERATION_FIELDS[row.op]) };
  if (WITH_PROPERTIES.has(row.op)) out.properties = row.properties;
  return out;
}

function parameterOf(row: ParameterRow): ActionParameter {
  return {
    name: row.name,
    type: row.type,
    ...(row.type === "objectReference" ? { objectType: row.objectType } : {}),
    required: row.required,
    display: row.display,
    description: row.description,
  };
}

/** The type the form describes, in its clean form (row keys dropped). */
export function formType(form: TypeForm): ObjectType {
  const pk = form.properties.find((p) => p.key === form.primaryKeyRow);
  return normalizeObjectType({
    apiName: form.apiName,
    display: form.display,
    icon: form.icon,
    summary: form.summary,
    primaryKey: pk?.apiName ?? "",
    superTypes: splitList(form.superTypes),
    equivalentTypes: splitList(form.equivalentTypes),
    disjointTypes: splitList(form.disjointTypes),
    properties: form.properties.map(({ key: _key, ...p }) => ({ ...p, isPrimaryKey: false })),
    links: form.links.map(({ key: _key, propertyChain, ...l }) => ({ ...l, propertyChain: splitList(propertyChain) })),
    actions: form.actions.map((a) => ({
      apiName: a.apiName,
      display: a.display,
      summary: a.summary,
      parameters: a.parameters.map(parameterOf),
      validations: a.validations,
      operations: a.operations.map(operationOf),
      effects: a.effects.map((e) => ({ kind: e.kind, ...pick(e, EFFECT_FIELDS[e.kind]) })),
    })),
  });
}

export interface SavePlan {
  type: ObjectType;
  /** The breaking changes the user must confirm first (none: save at once). */
  breaking: SchemaChange[];
}

/** What saving the form does: nothing for a blank apiName, else the type and what it breaks. */
export function planSave(form: TypeForm, stored: readonly ObjectType[]): SavePlan | null {
  const type = formType(form);
  if (type.apiName === "") return null;
  const impact = schemaChangeImpact(
    stored.find((t) => t.apiName === type.apiName),
    type,
  );
  return { type, breaking: impact.verdict === "breaking" ? impact.changes.filter((c) => c.severity === "breaking") : [] };
}

/** The breaking changes as the question's list: one "• <message>" a line. */
export const changeLines = (changes: readonly SchemaChange[]): string => changes.map((c) => `• ${c.message}`).join("\n");

/** The target types a link row can choose: the known names, and its current value when unknown. */
export function targetChoices(known: readonly string[], current: string): string[] {
  return current !== "" && !known.includes(current) ? [...known, current] : [...known];
}

/** The rows with the one of `key` changed by `patch`. */
export const patchRow = <R extends { key: string }>(rows: readonly R[], key: string, patch: Partial<R>): R[] =>
  rows.map((r) => (r.key === key ? { ...r, ...patch } : r));

/** The rows without the one of `key`. */
export const dropRow = <R extends { key: string }>(rows: readonly R[], key: string): R[] => rows.filter((r) => r.key !== key);
