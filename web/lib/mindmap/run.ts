// Links inside the mind maps of every open workspace kept up with moves: each listed, downloaded
// ".xmind" file is read, its links to moved paths rewritten, and a file that changed is packed
// with its other entries and written back. A file that cannot be read as a mind map is left as it
// is; a file that cannot be read or written is skipped.
import type { QueryClient } from "@tanstack/react-query";

import { normalizeRoot } from "@/lib/paths";
import { getWorkspaceApi, readOpenRoot, readTabs, workspaceFolders, writeFileOfRoot, type RootMove } from "@/lib/workspace";

import { packXmind, unpackXmind } from "./codec";
import { rewriteRefs, rootMoveMap } from "./refs";

/** The folders of every open workspace (each workspace tab's main folder and joined folders), each once. */
export function openWorkspaceRoots(): string[] {
  const open = readOpenRoot();
  const mains = [...readTabs(), ...(open ? [open] : [])];
  const seen = new Set<string>();
  const roots: string[] = [];
  for (const main of mains) {
    let folders: string[];
    try {
      folders = workspaceFolders(localStorage, main).map((f) => f.root);
    } catch {
      folders = [main];
    }
    for (const r of folders) {
      const key = normalizeRoot(r);
      if (seen.has(key)) continue;
      seen.add(key);
      roots.push(r);
    }
  }
  return roots;
}

export interface MindmapRewriteResult {
  /** Files written back. */
  files: number;
  /** Links rewritten in them. */
  references: number;
}

/** Rewrites the links to moved paths in the mind maps of `roots` (the open workspaces' folders by default). */
export async function rewriteMindmapRefsAfterMoves(
  queryClient: QueryClient,
  moves: readonly RootMove[],
  roots: readonly string[] = openWorkspaceRoots(),
): Promise<MindmapRewriteResult> {
  const result: MindmapRewriteResult = { files: 0, references: 0 };
  const map = rootMoveMap(moves);
  if (map.size === 0) return result;
  for (const root of roots) {
    let files;
    try {
      // listed afresh: a map that moved just now is found under its new path
      files = await getWorkspaceApi(root).listFiles();
    } catch {
      continue;
    }
    for (const f of files) {
      if (f.ext !== "xmind" || f.downloaded === false) continue;
      try {
        const { base64 } = await getWorkspaceApi(root).readFileData(f.relPath);
        const { doc } = await unpackXmind(base64, { extras: false });
        const next = rewriteRefs(doc, map);
        if (!next.changed) continue;
        const { extras } = await unpackXmind(base64);
        await writeFileOfRoot(queryClient, { root, relPath: f.relPath, base64: await packXmind(next.doc, extras) });
        result.files++;
        result.references += next.references;
      } catch {
        // unreadable as a mind map, or not readable or writable now: left as it is
      }
    }
  }
  return result;
}
