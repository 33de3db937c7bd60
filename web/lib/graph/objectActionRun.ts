// Running an object type's action, and creating one instance directly. Everything is checked
// before anything is written: the arguments, the referenced instances, the objects the
// operations create and the links they make (in the batch, then in the database). Only then do
// the edits go out as one batch, get logged and reasoned over, and the effects run in the
// workspace. A refusal is a result with `ok` false; errors of the commands propagate.
import { currentLang, translate, type Values } from "@/lib/i18n";

import { graphClient, type RelationCheck as CountedCheck } from "./client";
import { CREATE_INSTANCE_ACTION, editLogRun, type AffectedObject } from "./editLog";
import { runEffects, defaultEffectServices, type EffectServices, type RenderedEffect } from "./actionEffects";
import {
  coerceValue,
  instanceId,
  isBlank,
  isNumericType,
  numericReading,
  readInstance,
  renderTemplate,
  renderText,
  validateProps,
  type ReadInstance,
  type TemplateScope,
} from "./actionValues";
import type { ActionValidation, ObjectAction } from "./objectActions";
import type { ObjectType } from "./objectTypes";
import { textOf } from "./objectValues";
import { refreshReasoningQuietly } from "./reasoning";

export interface ObjectActionResult {
  ok: boolean;
  created: number;
  modified: number;
  deleted: number;
  relationsCreated: number;
  relationsDeleted: number;
  affected: AffectedObject[];
  /** The texts of the effects carried out. */
  effects: string[];
  /** The relative paths of the notes written. */
  wrote: string[];
  remindersChanged: boolean;
  error?: string;
}

// Every read here names its root, and the back end opens that root's database for it: the
// schema read is the open. An action costs three calls: the schema, the references, and the
// batch with its database checks and its log.
export type ActionGraphClient = Pick<typeof graphClient, "ontologySchema" | "getObjects" | "applyObjectEdits">;

export interface ObjectActionDeps extends EffectServices {
  graph: ActionGraphClient;
  /** Runs after an applied batch; never fails the action. */
  refresh: (root: string) => Promise<void>;
}

export function defaultActionDeps(): ObjectActionDeps {
  return { graph: graphClient, refresh: refreshReasoningQuietly, ...defaultEffectServices() };
}

/** One edit as the batch command takes it. */
export interface ObjectEdit {
  op: string;
  id?: string;
  objectType?: string;
  primaryKey?: string;
  title?: string;
  summary?: string;
  props?: Record<string, unknown>;
  source?: string;
  target?: string;
  predicate?: string;
  expectedVersion?: number;
}

const emptyResult = (): ObjectActionResult => ({
  ok: true,
  created: 0,
  modified: 0,
  deleted: 0,
  relationsCreated: 0,
  relationsDeleted: 0,
  affected: [],
  effects: [],
  wrote: [],
  remindersChanged: false,
});

export const refusal = (error: string): ObjectActionResult => ({ ...emptyResult(), ok: false, error });

/** A refusal's or an error's text in the interface's language. */
const text = (key: string, values?: Values) => translate(currentLang(), `graph.action.${key}`, values);

const required = (name: string) => text("paramRequired", { name });

function validationError(v: ActionValidation, value: unknown, present: boolean): string | null {
  const name = `"${v.parameter}"`;
  if (v.kind === "notNull") return isBlank(value) ? (v.message ?? text("notNull", { name })) : null;
  if (v.kind === "regex") {
    if (isBlank(value) || v.pattern === undefined) return null;
    let re: RegExp;
    try {
      re = new RegExp(v.pattern);
    } catch {
      return null; // a pattern that does not compile checks nothing
    }
    return re.test(textOf(value)) ? null : (v.message ?? text("regex", { name }));
  }
  const n = present ? numericReading(value, true) : NaN;
  if (!Number.isFinite(n)) return null;
  const out = (v.min !== undefined && n < v.min) || (v.max !== undefined && n > v.max);
  return out ? (v.message ?? text("range", { name })) : null;
}

/** The arguments checked and coerced per declared parameter: the errors and the values templates read. */
export function validateArguments(action: ObjectAction, args: Record<string, unknown>): { errors: string[]; values: Record<string, unknown> } {
  const errors: string[] = [];
  const values: Record<string, unknown> = { ...args };
  for (const p of action.parameters ?? []) {
    const given = args[p.name];
    let value: unknown = given;
    if (p.type === "objectReference") {
      value = isBlank(given) ? "" : textOf(given);
      if (p.required && value === "") errors.push(required(p.name));
      values[p.name] = value;
    } else if (isBlank(given)) {
      if (p.required) errors.push(required(p.name));
    } else {
      value = coerceValue(given, p.type);
      if (isNumericType(p.type) && !(typeof value === "number" && Number.isFinite(value)))
        errors.push(text("paramNumber", { name: p.name }));
      values[p.name] = value;
    }
    const present = p.type === "objectReference" || Object.prototype.hasOwnProperty.call(args, p.name);
    for (const v of action.validations ?? []) {
      if (v.parameter !== p.name) continue;
      const error = validationError(v, value, present && value !== undefined);
      if (error) errors.push(error);
    }
  }
  return { errors, values };
}

interface Compiled {
  edits: ObjectEdit[];
  effects: RenderedEffect[];
}

const EFFECT_FIELDS = ["title", "body", "folder", "note", "text", "notes", "due", "list"] as const;

/** The operations as edits and the effects with every field rendered, in declaration order. */
export function compileAction(action: ObjectAction, types: ReadonlyMap<string, ObjectType>, scope: TemplateScope): Compiled {
  const edits: ObjectEdit[] = [];
  const renderProps = (properties: Record<string, string> | undefined, type: ObjectType | undefined) => {
    const props: Record<string, unknown> = {};
    for (const [key, template] of Object.entries(properties ?? {})) {
      const value = renderTemplate(template, scope);
      const declared = type?.properties.find((p) => p.apiName === key);
      props[key] = declared ? coerceValue(value, declared.type) : value;
    }
    return props;
  };
  for (const op of action.operations ?? []) {
    if (op.op === "createObject") {
      const objectType = op.objectType ?? "";
      const type = types.get(objectType);
      const props = renderProps(op.properties, type);
      const pk = type?.primaryKey ?? "";
      const first = Object.values(props)[0];
      const key = pk !== "" && props[pk] != null ? textOf(props[pk]) : first !== undefined ? textOf(first) : "";
      const title = key || objectType || "object";
      edits.push({ op: op.op, objectType, id: instanceId(objectType, key || title), primaryKey: key, title, props });
    } else if (op.op === "modifyObject") {
      const id = renderText(op.target, scope);
      if (id === "") continue;
      const ref = [...scope.refs.values()].find((r) => r.id === id);
      edits.push({ op: op.op, id, props: renderProps(op.properties, ref ? types.get(ref.objectType) : undefined) });
    } else if (op.op === "deleteObject") {
      const id = renderText(op.target, scope);
      if (id !== "") edits.push({ op: op.op, id });
    } else {
      const source = renderText(op.from, scope);
      const target = renderText(op.to, scope);
      const predicate = renderText(op.predicate, scope);
      if (source !== "" && target !== "" && predicate !== "") edits.push({ op: op.op, source, target, predicate });
    }
  }
  const effects = (action.effects ?? []).map((e) => {
    const out: RenderedEffect = { kind: e.kind };
    for (const field of EFFECT_FIELDS) if (e[field] !== undefined) out[field] = renderText(e[field], scope);
    return out;
  });
  return { edits, effects };
}

/** The errors of the created objects whose type is declared. */
function createdObjectErrors(edits: readonly ObjectEdit[], types: ReadonlyMap<string, ObjectType>): string[] {
  const errors: string[] = [];
  for (const edit of edits) {
    if (edit.op !== "createObject") continue;
    const type = types.get(edit.objectType ?? "");
    if (!type) continue;
    const props = edit.props ?? {};
    for (const e of validateProps(type, props).errors) errors.push(`${type.apiName}: ${e}`);
    if (type.primaryKey !== "") {
      const key = textOf(coerceValue(props[type.primaryKey], type.properties.find((p) => p.apiName === type.primaryKey)?.type ?? "string"));
      if (key !== edit.primaryKey)
        errors.push(text("keyMismatch", { type: type.apiName, key: edit.primaryKey, property: type.primaryKey, value: key }));
    }
  }
  return errors;
}

export interface RelationCheck extends CountedCheck {
  message: string;
}

/** The link errors found in the batch, and the database checks still to run, in order. */
export function linkChecks(edits: readonly ObjectEdit[], types: ReadonlyMap<string, ObjectType>, typeOf: ReadonlyMap<string, string>) {
  const errors: string[] = [];
  const checks: RelationCheck[] = [];
  const fromSource = new Set<string>();
  const toTarget = new Set<string>();
  for (const edit of edits) {
    if (edit.op !== "createRelation") continue;
    const source = edit.source ?? "";
    const target = edit.target ?? "";
    const predicate = edit.predicate ?? "";
    const sourceType = types.get(typeOf.get(source) ?? "");
    if (!sourceType || sourceType.links.length === 0) continue;
    const link = sourceType.links.find((l) => l.apiName === predicate);
    if (!link) {
      errors.push(text("notALink", { type: sourceType.apiName, predicate }));
      continue;
    }
    const named = `${sourceType.apiName}.${link.apiName}`;
    const targetType = typeOf.get(target) ?? "";
    if (link.targetType !== "" && targetType !== "" && targetType !== link.targetType) {
      errors.push(text("wrongTarget", { link: named, actual: targetType, expected: link.targetType }));
    }
    const card = link.cardinality;
    if (card === "ONE_TO_ONE" || card === "MANY_TO_ONE") {
      const key = `${source}\u0000${predicate}`;
      if (fromSource.has(key)) errors.push(text("manyTargets", { link: named, cardinality: card }));
      else {
        fromSource.add(key);
        checks.push({
          id: source,
          predicate,
          otherId: target,
          incoming: false,
          message: text("sourceTaken", { link: named, cardinality: card }),
        });
      }
    }
    if (card === "ONE_TO_ONE" || card === "ONE_TO_MANY") {
      const key = `${target}\u0000${predicate}`;
      const label = `${link.targetType || "target"}.${link.apiName}`;
      if (toTarget.has(key)) errors.push(text("manySources", { link: label, cardinality: card }));
      else {
        toTarget.add(key);
        checks.push({
          id: target,
          predicate,
          otherId: source,
          incoming: true,
          message: text("targetTaken", { link: label, cardinality: card }),
        });
      }
    }
  }
  return { errors, checks };
}

const typeMap = (types: readonly ObjectType[]) => new Map(types.map((t) => [t.apiName, t]));

/**
 * Applies a non-empty batch after its database checks, in one call that also logs it; copies its
 * counts and refreshes the reasoning. Answers the check that refused the batch, if one did.
 */
async function applyBatch(
  deps: ObjectActionDeps,
  root: string,
  edits: ObjectEdit[],
  checks: readonly RelationCheck[],
  from: { action: string; objectType: string },
  result: ObjectActionResult,
): Promise<RelationCheck | undefined> {
  const applied = await deps.graph.applyObjectEdits(root, edits, {
    ...(checks.length > 0 ? { checks: [...checks] } : {}),
    log: editLogRun(from),
  });
  if (applied.refusedCheck !== undefined) return checks[applied.refusedCheck] ?? checks[0];
  Object.assign(result, {
    created: applied.created,
    modified: applied.modified,
    deleted: applied.deleted,
    relationsCreated: applied.relationsCreated,
    relationsDeleted: applied.relationsDeleted,
    affected: applied.affected,
  });
  try {
    await deps.refresh(root);
  } catch {
    // the reasoning catches up at the next change
  }
  return undefined;
}

/** Runs the action `actionName` of the type `objectType` with `args` on the workspace `root`. */
export async function executeObjectAction(
  root: string,
  objectType: string,
  actionName: string,
  args: Record<string, unknown>,
  deps: ObjectActionDeps = defaultActionDeps(),
): Promise<ObjectActionResult> {
  if (!objectType || !actionName) return refusal(text("required"));
  const { objectTypes } = await deps.graph.ontologySchema(root);
  const types = typeMap(objectTypes);
  const type = types.get(objectType);
  if (!type) return refusal(text("noType", { type: objectType }));
  const action = type.actions.find((a) => a.apiName === actionName);
  if (!action) return refusal(text("noAction", { action: actionName, type: objectType }));

  const { errors, values } = validateArguments(action, args ?? {});
  if (errors.length > 0) return refusal(text("invalidArguments", { action: actionName, errors: errors.join("; ") }));

  // the references are read in one call; their answers are judged in parameter order
  const refParams = (action.parameters ?? []).filter((p) => p.type === "objectReference" && values[p.name] !== "");
  const read = await readObjects(
    deps,
    root,
    refParams.map((p) => values[p.name] as string),
  );
  const refs = new Map<string, ReadInstance>();
  for (const [i, p] of refParams.entries()) {
    const id = values[p.name] as string;
    const raw = read[i];
    if (!raw) return refusal(text("refNotFound", { id, name: p.name }));
    const instance = readInstance(raw);
    if (instance.objectType && p.objectType && instance.objectType !== p.objectType) {
      return refusal(text("refWrongType", { id, actual: instance.objectType, expected: p.objectType }));
    }
    refs.set(p.name, instance);
  }

  const { edits, effects } = compileAction(action, types, { args: values, refs });

  const created = createdObjectErrors(edits, types);
  if (created.length > 0) return refusal(text("schemaRefused", { errors: created.join("; ") }));

  const typeOf = await typesInPlay(deps, root, edits, refs);
  const links = linkChecks(edits, types, typeOf);
  if (links.errors.length > 0) return refusal(text("linkRefused", { errors: links.errors.join("; ") }));
  pinVersions(edits, refs);

  // The database checks go with the batch: the back end counts them in order before writing
  // anything, and the first that finds a relation refuses it whole. (Checks come only from
  // relation edits, so there is a batch whenever there are checks.)
  const result = emptyResult();
  if (edits.length > 0) {
    const refused = await applyBatch(deps, root, edits, links.checks, { action: action.apiName, objectType: type.apiName }, result);
    if (refused) return refusal(refused.message);
  }
  await runEffects(deps, root, effects, result);
  return result;
}

/** The object type of every id in play: references and created objects, then the other relation ends read by id. */
async function typesInPlay(deps: ObjectActionDeps, root: string, edits: readonly ObjectEdit[], refs: ReadonlyMap<string, ReadInstance>) {
  const typeOf = new Map<string, string>();
  for (const r of refs.values()) if (r.objectType) typeOf.set(r.id, r.objectType);
  for (const e of edits) if (e.op === "createObject" && e.id && e.objectType) typeOf.set(e.id, e.objectType);
  const unknown = new Set<string>();
  for (const e of edits) {
    if (e.op !== "createRelation") continue;
    for (const id of [e.source ?? "", e.target ?? ""]) if (!typeOf.has(id)) unknown.add(id);
  }
  const ids = [...unknown];
  const read = await readObjects(deps, root, ids);
  ids.forEach((id, i) => {
    const t = read[i] ? readInstance(read[i]).objectType : "";
    if (t) typeOf.set(id, t);
  });
  return typeOf;
}

/** The instances of `ids` in one call (none for no ids). */
const readObjects = (deps: ObjectActionDeps, root: string, ids: string[]) =>
  ids.length > 0 ? deps.graph.getObjects(root, ids) : Promise.resolve([]);

/** Modify and delete edits of a referenced instance carry the version it was read at. */
function pinVersions(edits: ObjectEdit[], refs: ReadonlyMap<string, ReadInstance>) {
  const versions = new Map([...refs.values()].filter((r) => r.version > 0).map((r) => [r.id, r.version]));
  for (const e of edits) {
    if ((e.op === "modifyObject" || e.op === "deleteObject") && versions.has(e.id ?? "")) e.expectedVersion = versions.get(e.id ?? "");
  }
}

export interface NewInstance {
  objectType: string;
  primaryKey?: string;
  title?: string;
  summary?: string;
  props?: Record<string, unknown>;
}

/** Creates one instance of `objectType` (validated when the type is declared) in one logged batch. */
export async function createObjectInstance(
  root: string,
  instance: NewInstance,
  deps: ObjectActionDeps = defaultActionDeps(),
): Promise<ObjectActionResult> {
  const objectType = textOf(instance?.objectType);
  if (!root || !objectType) return refusal(text("instanceRequired"));
  const { objectTypes } = await deps.graph.ontologySchema(root);
  const type = typeMap(objectTypes).get(objectType);
  const primaryKey = textOf(instance.primaryKey);
  const title = textOf(instance.title);
  let props: Record<string, unknown> = { ...(instance.props ?? {}) };
  if (type) {
    if (type.primaryKey !== "" && props[type.primaryKey] === undefined) props[type.primaryKey] = primaryKey;
    const checked = validateProps(type, props);
    if (checked.errors.length > 0) return refusal(text("instanceRefused", { type: objectType, errors: checked.errors.join("; ") }));
    props = checked.values;
  }
  const summary = textOf(instance.summary);
  const edit: ObjectEdit = {
    op: "createObject",
    objectType,
    id: instanceId(objectType, primaryKey || title),
    primaryKey,
    title,
    ...(summary !== "" ? { summary } : {}),
    props,
  };
  const result = emptyResult();
  await applyBatch(deps, root, [edit], [], { action: CREATE_INSTANCE_ACTION, objectType }, result);
  return result;
}
