// Whether the unified mind map is open, and the reading of its sources: every listed, downloaded
// ".xmind" file of the given folders, its data taken from the shared file cache.
import type { QueryClient } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";

import { fetchFileData, workspaceQueries } from "@/lib/workspace";

import { unpackXmind } from "./codec";
import { orderSources } from "./union";
import type { UnionFile } from "./unionSave";

let open = false;
const listeners = new Set<() => void>();

export function unionOpen(): boolean {
  return open;
}

export function setUnionOpen(next: boolean): void {
  if (open === next) return;
  open = next;
  for (const l of [...listeners]) l();
}

export function useUnionOpen(): boolean {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    unionOpen,
    () => false,
  );
}

/** A folder's name as shown: the last part of its path. */
export const folderName = (root: string) =>
  root
    .replace(/[\\/]+$/, "")
    .split(/[\\/]/)
    .pop() || root;

/** The mind maps of `roots` in union order; a file that cannot be read as one is left out. */
export async function readUnionSources(queryClient: QueryClient, roots: readonly string[]): Promise<UnionFile[]> {
  const found: Array<UnionFile & { workspaceIndex: number }> = [];
  await Promise.all(
    roots.map(async (root, workspaceIndex) => {
      let files;
      try {
        files = await queryClient.fetchQuery(workspaceQueries.fileList(root));
      } catch {
        return;
      }
      await Promise.all(
        files
          .filter((f) => f.ext === "xmind" && f.downloaded !== false)
          .map(async (f) => {
            try {
              const { base64 } = await fetchFileData(queryClient, root, f.relPath);
              const { doc, extras } = await unpackXmind(base64);
              found.push({ root, relPath: f.relPath, name: f.name, workspaceName: folderName(root), workspaceIndex, doc, extras });
            } catch {
              // unreadable now, or not a mind map: not part of the union
            }
          }),
      );
    }),
  );
  return orderSources(found);
}
