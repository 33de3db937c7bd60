// The actions an object type offers on its instances, as the type's record keeps them: parameters,
// validations, operations on the ontology and effects on the workspace. How they run belongs to
// the object actions; here they are only read into their clean form.
import { isRecord } from "./clean";
import { PROPERTY_TYPES, cleanList, isTrue, optionalText, textOf, uniqueBy, type PropertyType } from "./objectValues";

export type ParameterType = PropertyType | "objectReference";

export interface ActionParameter {
  name: string;
  type: ParameterType;
  /** The instances' type, for an "objectReference" parameter. */
  objectType?: string;
  required: boolean;
  display?: string;
  description?: string;
}

export type ValidationKind = "notNull" | "regex" | "range";

export interface ActionValidation {
  kind: ValidationKind;
  parameter: string;
  message?: string;
  pattern?: string;
  min?: number;
  max?: number;
}

export const OPERATION_KINDS = ["createObject", "modifyObject", "deleteObject", "createRelation", "deleteRelation"] as const;
export type OperationKind = (typeof OPERATION_KINDS)[number];

export interface ActionOperation {
  op: OperationKind;
  objectType?: string;
  properties?: Record<string, string>;
  target?: string;
  from?: string;
  to?: string;
  predicate?: string;
}

export const EFFECT_KINDS = ["createNote", "appendToNote", "addReminder"] as const;
export type EffectKind = (typeof EFFECT_KINDS)[number];

export interface ActionEffect {
  kind: EffectKind;
  title?: string;
  body?: string;
  folder?: string;
  note?: string;
  text?: string;
  notes?: string;
  due?: string;
  list?: string;
}

export interface ObjectAction {
  apiName: string;
  display?: string;
  summary?: string;
  parameters?: ActionParameter[];
  validations?: ActionValidation[];
  operations?: ActionOperation[];
  effects?: ActionEffect[];
}

const VALIDATION_KINDS: readonly string[] = ["notNull", "regex", "range"];

/** A finite number, or a text that reads as one; anything else is no number. */
function finite(v: unknown): number | undefined {
  if (typeof v === "number") return Number.isFinite(v) ? v : undefined;
  if (typeof v !== "string" || v.trim() === "") return undefined;
  const n = Number(v.trim());
  return Number.isFinite(n) ? n : undefined;
}

/** The texts of `v` under `keys`, trimmed and left out when empty. */
function trimmed(v: Record<string, unknown>, keys: readonly string[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of keys) Object.assign(out, optionalText(key, v[key]));
  return out;
}

/** The texts of `v` under `keys` as given, left out when not a non-empty text. */
function verbatim(v: Record<string, unknown>, keys: readonly string[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of keys) if (typeof v[key] === "string" && v[key] !== "") out[key] = v[key];
  return out;
}

function parameter(v: unknown): ActionParameter | null {
  if (!isRecord(v)) return null;
  const raw = textOf(v.type).trim();
  const lower = raw.toLowerCase();
  const type: ParameterType =
    lower === "objectreference" ? "objectReference" : (PROPERTY_TYPES as readonly string[]).includes(lower) ? (lower as PropertyType) : "string";
  const objectType = type === "objectReference" ? optionalText("objectType", v.objectType) : {};
  return { name: textOf(v.name).trim(), type, ...objectType, required: isTrue(v.required), ...trimmed(v, ["display", "description"]) };
}

function validation(v: unknown): ActionValidation | null {
  if (!isRecord(v)) return null;
  const kind = textOf(v.kind).trim();
  const parameter = textOf(v.parameter).trim();
  if (!VALIDATION_KINDS.includes(kind) || parameter === "") return null;
  const out: ActionValidation = { kind: kind as ValidationKind, parameter, ...trimmed(v, ["message"]) };
  if (kind === "regex") Object.assign(out, verbatim(v, ["pattern"]));
  if (kind === "range") {
    const min = finite(v.min);
    const max = finite(v.max);
    if (min !== undefined) out.min = min;
    if (max !== undefined) out.max = max;
  }
  return out;
}

function operation(v: unknown): ActionOperation | null {
  if (!isRecord(v)) return null;
  const op = textOf(v.op).trim();
  if (!(OPERATION_KINDS as readonly string[]).includes(op)) return null;
  const out: ActionOperation = { op: op as OperationKind, ...trimmed(v, ["objectType", "target", "from", "to", "predicate"]) };
  if (isRecord(v.properties)) {
    const properties: Record<string, string> = {};
    for (const [key, value] of Object.entries(v.properties)) if (key.trim() !== "") properties[key.trim()] = textOf(value);
    if (Object.keys(properties).length > 0) out.properties = properties;
  }
  return out;
}

function effect(v: unknown): ActionEffect | null {
  if (!isRecord(v)) return null;
  const kind = textOf(v.kind).trim();
  if (!(EFFECT_KINDS as readonly string[]).includes(kind)) return null;
  return { kind: kind as EffectKind, ...trimmed(v, ["title", "folder", "note", "due", "list"]), ...verbatim(v, ["body", "text", "notes"]) };
}

/** One action in its clean form; its `apiName` may come out empty (the caller drops it). */
export function normalizeObjectAction(v: unknown): ObjectAction {
  const a = isRecord(v) ? v : {};
  const out: ObjectAction = { apiName: textOf(a.apiName).trim(), ...trimmed(a, ["display", "summary"]) };
  const parameters = uniqueBy(cleanList(a.parameters, parameter), (p) => p.name);
  const validations = cleanList(a.validations, validation);
  const operations = cleanList(a.operations, operation);
  const effects = cleanList(a.effects, effect);
  if (parameters.length) out.parameters = parameters;
  if (validations.length) out.validations = validations;
  if (operations.length) out.operations = operations;
  if (effects.length) out.effects = effects;
  return out;
}
