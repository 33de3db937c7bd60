// The workspace information record: the payload of `.orvane/workspace.json` and of the local
// store "orvane:workspace-info:" + root.
import { jsonStorage, writeTolerant } from "@/lib/client";

export interface WorkspaceInfo {
  metadataVersion?: number;
  workspaceId?: string;
  folderId?: string;
  displayName?: string;
  description?: string;
  overview?: string;
  memo?: string;
  prd?: string;
  icon?: string;
  color?: string;
}

export type WorkspaceInfoPatch = { [K in keyof WorkspaceInfo]?: WorkspaceInfo[K] | null };

export const WORKSPACE_INFO_CHANGED = "orvane:workspace-info-changed";
export const WORKSPACE_INFO_APPLIED = "orvane:workspace-info-applied";

export function workspaceInfoKey(root: string): string {
  return `orvane:workspace-info:${root}`;
}

function trimmed(v: unknown): string | undefined {
  if (typeof v !== "string") return undefined;
  const t = v.trim();
  return t === "" ? undefined : t;
}

function markdown(v: unknown): string | undefined {
  return typeof v === "string" && v.trim() !== "" ? v : undefined;
}

/** Repairs any value into a record; a field is present only when it has a value. */
export function coerceWorkspaceInfo(value: unknown): WorkspaceInfo {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const v = value as Record<string, unknown>;
  const folderId = trimmed(v.folderId);
  const workspaceId = trimmed(v.workspaceId) ?? folderId;
  const mv = v.metadataVersion;
  const metadataVersion = typeof mv === "number" && Number.isInteger(mv) && mv > 0 ? mv : workspaceId || folderId ? 2 : undefined;
  const fields: WorkspaceInfo = {
    metadataVersion,
    workspaceId,
    folderId,
    displayName: trimmed(v.displayName),
    description: trimmed(v.description),
    overview: markdown(v.overview),
    memo: markdown(v.memo),
    prd: markdown(v.prd),
    icon: trimmed(v.icon),
    color: trimmed(v.color),
  };
  const out: WorkspaceInfo = {};
  for (const [k, val] of Object.entries(fields)) {
    if (val !== undefined) (out as Record<string, unknown>)[k] = val;
  }
  return out;
}

/** A record is blank when the user has written nothing into it. */
export function isBlankInfo(info: WorkspaceInfo): boolean {
  return (["displayName", "description", "overview", "memo", "prd", "icon", "color"] as const).every((k) => info[k] === undefined);
}

/** The coerced local store of a root (the empty record for no root or an unreadable store). */
export function readWorkspaceInfo(root: string): WorkspaceInfo {
  if (!root) return {};
  return coerceWorkspaceInfo(jsonStorage.get(workspaceInfoKey(root)));
}

/** Stores the coerced record; answers false when local storage refused it. */
export function writeWorkspaceInfo(root: string, info: WorkspaceInfo): boolean {
  return writeTolerant(workspaceInfoKey(root), JSON.stringify(coerceWorkspaceInfo(info)));
}
