// The edit log as the front end writes and reads it: after every applied batch one entry per
// affected object, all under one invocation id, written without ever failing the edit; and the
// text of the assistant's edit-history tool.
import type { EditLogRun, GraphClient } from "./client";

export type EditLogClient = Pick<GraphClient, "appendEditLog" | "listEditLog">;
export type EditClient = EditLogClient & Pick<GraphClient, "applyObjectEdits">;

export interface AffectedObject {
  id: string;
  op: string;
}

export interface EditLogEntry {
  id: string;
  at: string;
  invocation: string;
  action: string;
  objectType: string;
  op: string;
  targetId: string;
}

/** The action name of a direct instance creation. */
export const CREATE_INSTANCE_ACTION = "createObjectInstance";

/** One id per applied batch: a random UUID, else "inv-" + the time in base 36 + "-" + random characters. */
export function newInvocationId(now = Date.now(), random = Math.random): string {
  const uuid = globalThis.crypto?.randomUUID;
  if (typeof uuid === "function") return uuid.call(globalThis.crypto);
  return `inv-${now.toString(36)}-${random().toString(36).slice(2, 10)}`;
}

/** What a batch applied and logged in one call is logged under: a new invocation id and the time now. */
export function editLogRun(from: { action: string; objectType: string }, at = new Date()): EditLogRun {
  return { invocation: newInvocationId(), at: at.toISOString(), action: from.action, objectType: from.objectType };
}

/** The entries of one batch, in the order of its `affected` list (the back end makes the same from an `EditLogRun`). */
export function editLogEntries(
  affected: readonly AffectedObject[],
  from: { action: string; objectType: string },
  invocation: string,
  at: Date,
): EditLogEntry[] {
  const time = at.toISOString();
  return affected.map((a, i) => ({
    id: `${invocation}:${i}`,
    at: time,
    invocation,
    action: from.action,
    objectType: from.objectType,
    op: a.op,
    targetId: a.id,
  }));
}

/** Logs a batch's affected objects; a batch of relation edits only logs nothing. Never rejects. */
export async function writeEditLog(
  client: Pick<EditLogClient, "appendEditLog">,
  root: string,
  affected: readonly AffectedObject[],
  from: { action: string; objectType: string },
): Promise<void> {
  if (affected.length === 0) return;
  try {
    await client.appendEditLog(root, editLogEntries(affected, from, newInvocationId(), new Date()));
  } catch {
    // A lost log entry never fails the edit.
  }
}

/** Applies a batch and then logs it (the batch's own failure is the caller's). */
export async function applyLoggedEdits(client: EditClient, root: string, edits: object[], from: { action: string; objectType: string }) {
  const result = await client.applyObjectEdits(root, edits);
  await writeEditLog(client, root, result.affected, from);
  return result;
}

/** The assistant's `object_edit_history`: "<n> edit(s)" [for "<id>"], a line break, the entries as JSON. */
export async function objectEditHistory(client: Pick<EditLogClient, "listEditLog">, root: string, args: { objectId?: unknown; limit?: unknown }): Promise<string> {
  const id = typeof args.objectId === "string" ? args.objectId : "";
  const limit = typeof args.limit === "number" && args.limit > 0 ? Math.min(Math.floor(args.limit), 500) : 50;
  const entries = await client.listEditLog(root, id, limit);
  return `${entries.length} edit(s)${id ? ` for "${id}"` : ""}\n${JSON.stringify(entries)}`;
}
