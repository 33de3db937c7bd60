// The values an object action works with: instance ids by slug, the coercion of a value by its
// declared type, the numeric reading, blankness, and the templates that operations and effects
// are written in ("{{name}}", "{{equipment.title}}").
import { currentLang, translate } from "@/lib/i18n";

import { isRecord } from "./clean";
import { slugOf } from "./extraction";
import type { ObjectType } from "./objectTypes";
import { isTrue, textOf } from "./objectValues";

/** "obj:" + slug(type) + ":" + slug(key), or "obj:" + slug(key) for a type without a slug; an empty key slug is "x". */
export function instanceId(objectType: string, key: string): string {
  const type = slugOf(objectType);
  const k = slugOf(key) || "x";
  return type === "" ? `obj:${k}` : `obj:${type}:${k}`;
}

/** Null, missing, or a text that is empty once trimmed. */
export const isBlank = (v: unknown): boolean => v == null || (typeof v === "string" && v.trim() === "");

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/**
 * A value read as a number: a number itself; a text in decimal syntax (blanks around allowed, a
 * blank text reading 0); true 1 and false 0; null 0 when `nullAsZero`; anything else NaN.
 */
export function numericReading(v: unknown, nullAsZero = false): number {
  if (typeof v === "number") return v;
  if (typeof v === "boolean") return v ? 1 : 0;
  if (typeof v === "string") {
    const t = v.trim();
    if (t === "") return 0;
    return DECIMAL.test(t) ? Number(t) : NaN;
  }
  if (v === null && nullAsZero) return 0;
  return NaN;
}

/** A finite number, or a non-blank text of one; else undefined (the reading filters and sorts compare by). */
export function asNumber(v: unknown): number | undefined {
  if (typeof v === "number") return Number.isFinite(v) ? v : undefined;
  if (typeof v !== "string" || v.trim() === "") return undefined;
  const n = numericReading(v);
  return Number.isFinite(n) ? n : undefined;
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** A value coerced by its declared type; null and missing values pass through. */
export function coerceValue(v: unknown, type: string): unknown {
  if (v == null) return v;
  switch (type) {
    case "integer": {
      const n = numericReading(v);
      return Number.isFinite(n) ? Math.trunc(n) + 0 : v;
    }
    case "double": {
      const n = numericReading(v);
      return Number.isFinite(n) ? n : v;
    }
    case "boolean":
      return isTrue(v);
    case "array": {
      if (Array.isArray(v)) return v;
      if (typeof v === "string" && v.startsWith("[")) {
        const a = parsed(v);
        if (Array.isArray(a)) return a;
      }
      return v === "" ? [] : [v];
    }
    case "object": {
      if (isRecord(v)) return v;
      if (typeof v === "string" && v.startsWith("{")) {
        const o = parsed(v);
        if (isRecord(o)) return o;
      }
      return {};
    }
    default:
      return textOf(v);
  }
}

export const isNumericType = (type: string): boolean => type === "integer" || type === "double";
const isNumber = (v: unknown): boolean => typeof v === "number" && Number.isFinite(v);

/**
 * Props checked against a type's properties: the errors (in the interface's language) and the declared, non-blank
 * properties coerced by their types.
 */
export function validateProps(type: ObjectType, props: Record<string, unknown>): { errors: string[]; values: Record<string, unknown> } {
  const errors: string[] = [];
  const values: Record<string, unknown> = {};
  for (const p of type.properties) {
    const raw = props[p.apiName];
    if (isBlank(raw)) {
      if (p.required) errors.push(translate(currentLang(), "graph.action.propRequired", { name: p.apiName }));
      continue;
    }
    const value = coerceValue(raw, p.type);
    if (isNumericType(p.type) && !isNumber(value)) errors.push(translate(currentLang(), "graph.action.propNumber", { name: p.apiName }));
    values[p.apiName] = value;
  }
  return { errors, values };
}

/** An instance as the graph reads it: the fields a template may name, and its props and version. */
export interface ReadInstance {
  id: string;
  objectType: string;
  title: string;
  primaryKey: string;
  summary: string;
  props: Record<string, unknown>;
  version: number;
}

export function readInstance(raw: Record<string, unknown>): ReadInstance {
  const t = (v: unknown) => (typeof v === "string" ? v : "");
  return {
    id: t(raw.id),
    objectType: t(raw.objectType),
    title: t(raw.title),
    primaryKey: t(raw.primaryKey),
    summary: t(raw.summary),
    props: isRecord(raw.props) ? raw.props : {},
    version: typeof raw.version === "number" && Number.isFinite(raw.version) ? raw.version : 0,
  };
}

/** What templates read: the (coerced) arguments and the resolved reference parameters. */
export interface TemplateScope {
  args: Record<string, unknown>;
  refs: ReadonlyMap<string, ReadInstance>;
}

const PATH = "([\\p{L}\\p{N}_.]+)";
const LONE = new RegExp(`^\\{\\{\\s*${PATH}\\s*\\}\\}$`, "u");
const ANY = new RegExp(`\\{\\{\\s*${PATH}\\s*\\}\\}`, "gu");

function lookUp(path: string, scope: TemplateScope): unknown {
  const dot = path.indexOf(".");
  if (dot < 0) return scope.args[path];
  const ref = scope.refs.get(path.slice(0, dot));
  if (!ref) return undefined;
  const field = path.slice(dot + 1);
  if (field === "id" || field === "title" || field === "primaryKey" || field === "summary") return ref[field];
  return ref.props[field];
}

/** A template rendered: one lone placeholder yields its value itself, any other template a text. */
export function renderTemplate(template: string, scope: TemplateScope): unknown {
  const lone = LONE.exec(template);
  if (lone) return lookUp(lone[1], scope);
  return template.replace(ANY, (_whole, path: string) => textOf(lookUp(path, scope)));
}

/** A template rendered where a text is needed (null or missing as ""). */
export const renderText = (template: string | undefined, scope: TemplateScope): string => textOf(renderTemplate(template ?? "", scope));
