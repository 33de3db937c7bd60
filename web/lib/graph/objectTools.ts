// The assistant's object tools beneath their catalogue entries: each takes the model's arguments
// and answers a text, marked as an error where it is one. The workspace's database is opened
// first; errors of the commands propagate to the caller.
import { graphClient } from "./client";
import { isRecord } from "./clean";
import { objectEditHistory } from "./editLog";
import { asNumber, readInstance } from "./actionValues";
import { defaultActionDeps, executeObjectAction, type ObjectActionDeps } from "./objectActionRun";
import type { ActionParameter } from "./objectActions";
import type { ObjectType } from "./objectTypes";
import { textOf } from "./objectValues";

export interface ObjectToolAnswer {
  text: string;
  error: boolean;
  /** Set by `invoke_object_action` when the action ran. */
  ontologyChanged?: boolean;
  wrote?: string[];
  remindersChanged?: boolean;
}

export type ObjectToolsDeps = ObjectActionDeps & {
  graph: ObjectActionDeps["graph"] & Pick<typeof graphClient, "open" | "getObject" | "listObjects" | "listEditLog" | "semanticSearch">;
};

export const OBJECT_TOOL_NAMES = [
  "search_ontology",
  "list_object_types",
  "describe_object_type",
  "list_objects",
  "get_object",
  "list_object_actions",
  "object_edit_history",
  "invoke_object_action",
] as const;
export type ObjectToolName = (typeof OBJECT_TOOL_NAMES)[number];

/** The most instances `list_objects` reads; the most rows one page shows. */
export const LIST_READ_LIMIT = 2000;
export const LIST_PAGE_LIMIT = 200;
export const SEARCH_MIN_SCORE = 0.18;

const FILTER_OPS = ["eq", "neq", "contains", "gt", "gte", "lt", "lte", "exists", "notExists"] as const;
type FilterOp = (typeof FILTER_OPS)[number];
interface Filter {
  property: string;
  op: FilterOp;
  value: unknown;
}

const ok = (text: string): ObjectToolAnswer => ({ text, error: false });
const fail = (text: string): ObjectToolAnswer => ({ text, error: true });
const arg = (args: Record<string, unknown>, key: string) => textOf(args[key]).trim();

interface Row {
  id: string;
  objectType: string;
  title: string;
  primaryKey: string;
  properties: Record<string, unknown>;
  summary: string;
}

function toRow(raw: Record<string, unknown>): Row {
  const { id, objectType, title, primaryKey, props, summary } = readInstance(raw);
  return { id, objectType, title, primaryKey, properties: props, summary };
}

const shown = (r: Row) => ({ id: r.id, objectType: r.objectType, title: r.title, primaryKey: r.primaryKey, properties: r.properties });

function field(r: Row, name: string): unknown {
  if (name === "id" || name === "title" || name === "primaryKey" || name === "objectType" || name === "summary") return r[name];
  return r.properties[name];
}

function equal(a: unknown, b: unknown): boolean {
  if (a == null && b == null) return true;
  const x = asNumber(a);
  const y = asNumber(b);
  if (x !== undefined && y !== undefined) return x === y;
  return textOf(a).toLowerCase() === textOf(b).toLowerCase();
}

function matches(r: Row, f: Filter): boolean {
  const v = field(r, f.property);
  switch (f.op) {
    case "exists":
      return v != null && v !== "";
    case "notExists":
      return !(v != null && v !== "");
    case "eq":
      return equal(v, f.value);
    case "neq":
      return !equal(v, f.value);
    case "contains":
      return textOf(v).toLowerCase().includes(textOf(f.value).toLowerCase());
    default: {
      const x = asNumber(v);
      const y = asNumber(f.value);
      if (x === undefined || y === undefined) return false;
      return f.op === "gt" ? x > y : f.op === "gte" ? x >= y : f.op === "lt" ? x < y : x <= y;
    }
  }
}

function compare(a: unknown, b: unknown): number {
  const x = asNumber(a);
  const y = asNumber(b);
  if (x !== undefined && y !== undefined) return x - y;
  return textOf(a).localeCompare(textOf(b));
}

/** The filters kept: those with a property and a known operator. */
export function readFilters(v: unknown): Filter[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((f) => {
    if (!isRecord(f)) return [];
    const property = textOf(f.property).trim();
    const op = textOf(f.op).trim();
    return property !== "" && (FILTER_OPS as readonly string[]).includes(op) ? [{ property, op: op as FilterOp, value: f.value }] : [];
  });
}

const positive = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v > 0 ? Math.floor(v) : null);

async function listObjects(deps: ObjectToolsDeps, root: string, args: Record<string, unknown>): Promise<ObjectToolAnswer> {
  const objectType = arg(args, "objectType");
  const filters = readFilters(args.filters);
  const offset = positive(args.offset) ?? 0;
  const limit = Math.min(positive(args.limit) ?? LIST_PAGE_LIMIT, LIST_PAGE_LIMIT);
  const all = (await deps.graph.listObjects(root, objectType, LIST_READ_LIMIT)).map(toRow);
  const hits = all.filter((r) => filters.every((f) => matches(r, f)));
  const sort = isRecord(args.sort) ? args.sort : null;
  const by = sort ? textOf(sort.property).trim() : "";
  if (by !== "") {
    const sign = sort?.direction === "desc" ? -1 : 1;
    hits.sort((a, b) => sign * compare(field(a, by), field(b, by)));
  }
  const rows = hits.slice(offset, offset + limit).map(shown);
  const total = hits.length;
  let head = `${total} match(es)`;
  if (objectType !== "") head += ` of type "${objectType}"`;
  if (rows.length < total || offset > 0) head += ` (showing ${rows.length} of ${total}${offset > 0 ? `, from offset ${offset}` : ""})`;
  return ok(`${head}\n${JSON.stringify({ total, rows })}`);
}

/** A parameter as a JSON Schema property. */
function parameterSchema(p: ActionParameter): Record<string, unknown> {
  const described = (schema: Record<string, unknown>) => (p.description ? { ...schema, description: p.description } : schema);
  switch (p.type) {
    case "objectReference":
      return { type: "string", description: `${p.description ? `${p.description} ` : ""}id of a ${p.objectType || "referenced"} object (obj:…)` };
    case "integer":
      return described({ type: "integer" });
    case "double":
      return described({ type: "number" });
    case "boolean":
      return described({ type: "boolean" });
    case "date":
      return described({ type: "string", format: "date" });
    case "datetime":
      return described({ type: "string", format: "date-time" });
    case "array":
      return described({ type: "array" });
    case "object":
      return described({ type: "object" });
    default:
      return described({ type: "string" });
  }
}

/** An action's parameters as one JSON Schema object. */
export function parametersSchema(parameters: readonly ActionParameter[]) {
  return {
    type: "object",
    properties: Object.fromEntries(parameters.map((p) => [p.name, parameterSchema(p)])),
    required: parameters.filter((p) => p.required).map((p) => p.name),
    additionalProperties: false,
  };
}

async function schemaType(deps: ObjectToolsDeps, root: string, apiName: string): Promise<ObjectType | undefined> {
  const { objectTypes } = await deps.graph.ontologySchema(root);
  return objectTypes.find((t) => t.apiName === apiName);
}

async function invokeAction(deps: ObjectToolsDeps, root: string, args: Record<string, unknown>): Promise<ObjectToolAnswer> {
  const objectType = arg(args, "objectType");
  const action = arg(args, "action");
  const result = await executeObjectAction(root, objectType, action, isRecord(args.arguments) ? args.arguments : {}, deps);
  if (!result.ok) return fail(result.error || "Action failed.");
  let text = `Invoked "${action}" on ${objectType}: created ${result.created}, modified ${result.modified}, deleted ${result.deleted}, relations +${result.relationsCreated}/-${result.relationsDeleted}`;
  if (result.effects.length > 0) text += `; effects: ${result.effects.join(", ")}`;
  text += `\n${JSON.stringify({ affected: result.affected })}`;
  return { text, error: false, ontologyChanged: true, wrote: result.wrote, remindersChanged: result.remindersChanged };
}

/** Runs the object tool `name` with the model's `args` on the workspace `root`. */
export async function runObjectTool(name: string, root: string, args: unknown, deps: ObjectToolsDeps = defaultToolDeps()): Promise<ObjectToolAnswer> {
  if (!(OBJECT_TOOL_NAMES as readonly string[]).includes(name)) return fail(`Unknown object tool "${name}".`);
  const a = isRecord(args) ? args : {};
  await deps.graph.open(root);
  switch (name as ObjectToolName) {
    case "invoke_object_action":
      return invokeAction(deps, root, a);
    case "list_objects":
      return listObjects(deps, root, a);
    case "get_object": {
      const id = arg(a, "id");
      if (id === "") return fail("id is required");
      const raw = await deps.graph.getObject(root, id);
      return raw ? ok(JSON.stringify(shown(toRow(raw)))) : fail(`No object "${id}".`);
    }
    case "list_object_actions": {
      const apiName = arg(a, "apiName");
      if (apiName === "") return fail("apiName is required");
      const type = await schemaType(deps, root, apiName);
      if (!type) return fail(`No object type "${apiName}".`);
      const list = type.actions.map((x) => ({
        apiName: x.apiName,
        display: x.display ?? "",
        summary: x.summary ?? "",
        parameters: parametersSchema(x.parameters ?? []),
      }));
      return ok(`${list.length} action(s) on ${apiName}\n${JSON.stringify(list)}`);
    }
    case "list_object_types": {
      const { objectTypes } = await deps.graph.ontologySchema(root);
      const list = objectTypes.map((t) => ({
        apiName: t.apiName,
        display: t.display,
        summary: t.summary ?? "",
        primaryKey: t.primaryKey,
        propertyCount: t.properties.length,
        linkCount: t.links.length,
        actionCount: t.actions.length,
      }));
      return ok(`${list.length} object type(s)\n${JSON.stringify(list)}`);
    }
    case "describe_object_type": {
      const apiName = arg(a, "apiName");
      if (apiName === "") return fail("apiName is required");
      const type = await schemaType(deps, root, apiName);
      return type ? ok(JSON.stringify(type)) : fail(`No object type "${apiName}".`);
    }
    case "search_ontology": {
      const query = textOf(a.query).trim();
      if (query === "") return fail("query is required");
      const limit = typeof a.limit === "number" && Number.isFinite(a.limit) ? Math.min(100, Math.max(1, Math.floor(a.limit))) : 20;
      const hits = await deps.graph.semanticSearch(root, query, limit, SEARCH_MIN_SCORE);
      return ok(`${hits.length} semantic match(es)\n${JSON.stringify(hits)}`);
    }
    case "object_edit_history":
      return ok(await objectEditHistory(deps.graph, root, a));
  }
}

export function defaultToolDeps(): ObjectToolsDeps {
  return { ...defaultActionDeps(), graph: graphClient };
}
