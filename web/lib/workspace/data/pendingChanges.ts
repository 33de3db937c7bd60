// The pending-change list of a root: what the user changed lately, newest first, for the agents
// to look at. Kept in local storage and announced with "orvane:pending-changes".
import { dispatchStoreChange, STORE_EVENTS, writeTolerant } from "@/lib/client";

/** "note", "file", or the kind a feature tracks its files under (`registerTrackedFileKind`). */
export type PendingChangeKind = "note" | "file" | (string & {});
export type PendingChangeOp = "create" | "update" | "delete";

export interface PendingChange {
  kind: PendingChangeKind;
  op?: PendingChangeOp;
  root: string;
  relPath?: string;
  id?: string;
  title: string;
  sheetId?: string;
  sheetTitle?: string;
}

export const PENDING_CHANGES_PREFIX = "orvane:pending-changes:";
const MAX_PENDING = 50;

/** An item's key in its list: kind and path (else id, else title), and its sheet. */
export function pendingChangeKey(c: Partial<PendingChange>): string {
  const base = `${c.kind}:${c.relPath || c.id || c.title}`;
  return c.sheetId ? `${base}:sheet:${c.sheetId}` : base;
}

/** The stored list of `root`; a missing or unreadable list is empty. */
export function readPendingChanges(root: string): PendingChange[] {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(PENDING_CHANGES_PREFIX + root) ?? "[]");
    return Array.isArray(v) ? (v.filter((e) => e && typeof e === "object") as PendingChange[]) : [];
  } catch {
    return [];
  }
}

/** Puts `change` first (replacing an earlier entry of the same identity), keeps 50, announces it. */
export function recordPendingChange(root: string, change: PendingChange): void {
  if (!root || !change.title) return;
  const entry: PendingChange = { ...change, op: change.op ?? "update" };
  const id = pendingChangeKey(entry);
  const list = [entry, ...readPendingChanges(root).filter((e) => pendingChangeKey(e) !== id)].slice(0, MAX_PENDING);
  if (!writeTolerant(PENDING_CHANGES_PREFIX + root, JSON.stringify(list))) return;
  dispatchStoreChange(STORE_EVENTS.pendingChanges, root);
}
