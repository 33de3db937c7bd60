// What the caller does with a tool result's effects after every call: cached documents of the
// call's folder R (and, re-based, of the workspace's main folder M) refreshed, moves and removals
// told to the host, the lists a file writer may have changed refreshed, and the reminder, calendar,
// contact, folder and graph queries refreshed when a tool changed them. The queries of the
// subsystems this face does not know are refreshed by what they register (`registerToolRefresh`).
import type { QueryClient } from "@tanstack/react-query";

import { workspaceKeys } from "@/lib/workspace";

import { FILE_WRITER_TOOLS } from "./catalogue";
import type { ToolEffects } from "./types";

export type RefreshKind = "reminders" | "calendar" | "contacts" | "ontology";

const refreshers = new Map<RefreshKind, Set<(client: QueryClient) => void>>();

/**
 * Registers what refreshes one kind of query after a tool changed it ("ontology" also drops the
 * cached ontology context); answers the function that takes it back.
 */
export function registerToolRefresh(kind: RefreshKind, refresh: (client: QueryClient) => void): () => void {
  const set = refreshers.get(kind) ?? refreshers.set(kind, new Set()).get(kind)!;
  set.add(refresh);
  return () => void set.delete(refresh);
}

function refresh(kind: RefreshKind, client: QueryClient): void {
  for (const r of refreshers.get(kind) ?? []) {
    try {
      r(client);
    } catch {
      // one view's refresh does not stop the others
    }
  }
}

export interface EffectHost {
  queryClient: QueryClient;
  /** The folder the call ran in (R). */
  root: string;
  /** The workspace's main folder (M). */
  mainRoot: string;
  pathsMoved?: (moves: Array<{ from: string; to: string }>) => void;
  folderMoved?: (move: { from: string; to: string }) => void;
  folderRemoved?: (relPath: string, removedPaths: string[]) => void;
  pathRemoved?: (relPath: string) => void;
}

const trimRoot = (root: string) => root.replace(/[\\/]+$/, "");

/** `relPath` of folder `root` as a path of `mainRoot`, when `root` lies inside it; else null. */
export function rebasePath(root: string, mainRoot: string, relPath: string): string | null {
  const r = trimRoot(root);
  const m = trimRoot(mainRoot);
  if (r === m || !r.startsWith(`${m}/`)) return null;
  return `${r.slice(m.length + 1)}/${relPath}`;
}

/** Applies the effects of `result`, the answer of the tool `toolName`, to the views. */
export function applyToolEffects(toolName: string, result: ToolEffects, host: EffectHost): void {
  const { queryClient: client, root, mainRoot } = host;
  const touched = [...(result.moved ?? []).flatMap((m) => [m.from, m.to]), ...(result.wrote ?? [])];
  const again = (r: string, p: string) => {
    void client.invalidateQueries({ queryKey: workspaceKeys.note(r, p) });
    void client.invalidateQueries({ queryKey: workspaceKeys.fileData(r, p) });
  };
  for (const p of new Set(touched)) {
    again(root, p);
    if (trimRoot(root) !== trimRoot(mainRoot)) {
      const rebased = rebasePath(root, mainRoot, p);
      if (rebased !== null) again(mainRoot, rebased);
    }
  }

  if ((result.moved ?? []).length > 0) host.pathsMoved?.(result.moved!);
  if (result.movedFolder) host.folderMoved?.(result.movedFolder);
  if (result.removedFolder && host.folderRemoved) host.folderRemoved(result.removedFolder.relPath, result.removedFolder.removedPaths);
  else for (const p of result.removed ?? []) host.pathRemoved?.(p);

  if (FILE_WRITER_TOOLS.has(toolName)) {
    void client.invalidateQueries({ queryKey: workspaceKeys.noteLists });
    void client.invalidateQueries({ queryKey: workspaceKeys.linkIndex(root) });
    void client.invalidateQueries({ queryKey: workspaceKeys.fileList(root) });
  }
  if (result.remindersChanged) refresh("reminders", client);
  if (result.calendarChanged) refresh("calendar", client);
  if (result.contactsChanged) refresh("contacts", client);
  if (result.foldersChanged) void client.invalidateQueries({ queryKey: workspaceKeys.folderList(root) });
  if (result.ontologyChanged) refresh("ontology", client);
}
