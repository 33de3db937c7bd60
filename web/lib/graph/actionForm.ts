// The explorer's action forms as data: a form's values turned into an action's arguments, the
// first option of a reference select, and the counts of a run's result line.
import type { ActionParameter } from "./objectActions";
import type { ObjectType } from "./objectTypes";

export type FieldValue = string | boolean;

const NUMERIC = new Set(["integer", "double"]);

/**
 * The arguments of a submitted form: booleans as booleans (unticked is false); other values
 * trimmed and left out when empty; integer and double values as numbers when they read as
 * finite ones, else as the text given (the action then refuses it with its own message).
 */
export function actionArguments(parameters: readonly ActionParameter[], values: Readonly<Record<string, FieldValue>>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const p of parameters) {
    const v = values[p.name];
    if (p.type === "boolean") {
      out[p.name] = v === true;
      continue;
    }
    const text = typeof v === "string" ? v.trim() : "";
    if (text === "") continue;
    const n = NUMERIC.has(p.type) ? Number(text) : NaN;
    out[p.name] = Number.isFinite(n) ? n : text;
  }
  return out;
}

/** What a reference select names in its first option: the type's display, its name, or nothing. */
export function referenceTarget(p: ActionParameter, types: readonly ObjectType[]): string {
  const type = types.find((t) => t.apiName === p.objectType);
  return type?.display || p.objectType || "";
}

export interface ActionCounts {
  created: number;
  modified: number;
  deleted: number;
  relationsCreated: number;
  relationsDeleted: number;
}

/** The counts of a result for the result line (0 for any that is missing). */
export function resultCounts(r: Partial<ActionCounts>): ActionCounts {
  const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  return {
    created: n(r.created),
    modified: n(r.modified),
    deleted: n(r.deleted),
    relationsCreated: n(r.relationsCreated),
    relationsDeleted: n(r.relationsDeleted),
  };
}
