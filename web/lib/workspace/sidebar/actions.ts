// The tree's changes carried out: each step through the data layer's operations (which mark the
// own write and refresh the listings), then the reference fan-out so that tabs, pins, recents and
// every other store that holds a path follow.
import type { QueryClient } from "@tanstack/react-query";

import { referenceKey } from "@/lib/paths";

import {
  createFolder,
  deleteFile,
  deleteFolder,
  deleteNote,
  invalidateListings,
  moveAcrossFolders,
  renameFile,
  renameFolder,
  renameNote,
  type Move,
  type MoveSource,
} from "../data";
import { listedPaths, movesOfSteps, rewriteLinksAfterMoves, tellMoveFollowers } from "../links";
import { fanOutDelete, fanOutFolderDelete, fanOutFolderRename, fanOutRename } from "../tabs/references";
import { closeDocument, getTabsState, openDocument } from "../tabs/store";
import { moveFolderColors } from "./folderColors";
import { type DragSource, joinPath, type Listing, outerSources, planMoveWithin, type Step } from "./moves";
import { lastSegment } from "./tree";

/** Runs one step; answers true when the listings are left to refresh after the link maintenance. */
async function runStep(queryClient: QueryClient, root: string, step: Step): Promise<boolean> {
  const args = { from: step.from, to: step.to };
  // a note's new path is in the note list at once; the listings' refresh waits for its links
  if (step.kind === "note") await renameNote(queryClient, root, args, false);
  else if (step.kind === "file") await renameFile(queryClient, root, args);
  else await renameFolder(queryClient, root, args);
  return step.kind === "note";
}

/** Tells every store of the steps done, in order. */
export async function fanOutSteps(mainRoot: string, root: string, steps: readonly Step[]): Promise<void> {
  for (const s of steps) {
    if (s.kind === "folder") await fanOutFolderRename(mainRoot, root, s.from, s.to);
    else await fanOutRename(mainRoot, root, [{ from: s.from, to: s.to }]);
  }
}

/**
 * Runs the steps one by one. When one fails the stores are told of the steps already done and the
 * error reaches the caller; the rest do not run. The links of every note to what moved follow
 * (a folder moves everything listed under it).
 */
export async function runSteps(queryClient: QueryClient, mainRoot: string, root: string, steps: readonly Step[]): Promise<void> {
  const paths = steps.some((s) => s.kind === "folder") ? await listedPaths(queryClient, root) : [];
  const done: Step[] = [];
  let refresh = false;
  try {
    for (const step of steps) {
      if (await runStep(queryClient, root, step)) refresh = true;
      done.push(step);
    }
  } finally {
    let refreshed = false;
    try {
      await fanOutSteps(mainRoot, root, done);
      // the link maintenance refreshes the listings when it saved a note
      if (done.length > 0) refreshed = (await rewriteLinksAfterMoves(queryClient, root, movesOfSteps(done, paths))) > 0;
    } finally {
      if (refresh && !refreshed) await invalidateListings(queryClient, root);
    }
  }
}

/** Moves dragged rows into `target` of the same root; answers false when nothing was to move. */
export async function moveWithinFolder(
  queryClient: QueryClient,
  mainRoot: string,
  root: string,
  sources: readonly DragSource[],
  target: string,
  listing: Listing,
): Promise<boolean> {
  const steps = planMoveWithin(sources, target, listing);
  if (!steps) return false;
  await runSteps(queryClient, mainRoot, root, steps);
  return true;
}

/**
 * Moves dragged rows to another folder of the workspace (copy, then delete the sources). Open tabs
 * of moved documents reopen in the destination; the active one stays active; the colours of moved
 * folders go with them; the followers of moves (links inside mind maps) hear of them.
 */
export async function moveToOtherFolder(
  queryClient: QueryClient,
  mainRoot: string,
  args: { sourceRoot: string; destRoot: string; sources: readonly MoveSource[]; destFolderKey: string },
): Promise<Move[]> {
  const moves = await moveAcrossFolders(queryClient, args);
  if (moves.length === 0) return moves;
  for (const s of outerSources(args.sources)) {
    if (!s.isFile) moveFolderColors(args.sourceRoot, s.key, args.destRoot, joinPath(args.destFolderKey, lastSegment(s.key)));
  }
  const { docs } = getTabsState();
  const open = new Set(docs.tabs.map((t) => referenceKey(t.root, t.relPath)));
  const activeKey = docs.active ? referenceKey(docs.active.root, docs.active.relPath) : null;
  const reopen = moves.filter((m) => open.has(referenceKey(args.sourceRoot, m.from)));
  await fanOutDelete(
    mainRoot,
    args.sourceRoot,
    moves.map((m) => m.from),
  );
  const active = reopen.find((m) => referenceKey(args.sourceRoot, m.from) === activeKey);
  for (const m of reopen) if (m !== active) openDocument({ root: args.destRoot, relPath: m.to });
  if (active) openDocument({ root: args.destRoot, relPath: active.to });
  await tellMoveFollowers(
    queryClient,
    moves.map((m) => ({ fromRoot: args.sourceRoot, from: m.from, toRoot: args.destRoot, to: m.to })),
  );
  return moves;
}

/** Deletes a note or file at once; its tab closes and the stores drop it. */
export async function deleteDocument(queryClient: QueryClient, mainRoot: string, root: string, relPath: string, isFile: boolean): Promise<void> {
  if (isFile) await deleteFile(queryClient, root, relPath);
  else await deleteNote(queryClient, root, relPath);
  closeDocument({ root, relPath });
  await fanOutDelete(mainRoot, root, [relPath]);
}

/** Deletes a folder with everything in it; every tab under it closes. */
export async function deleteFolderTree(queryClient: QueryClient, mainRoot: string, root: string, folder: string): Promise<void> {
  await deleteFolder(queryClient, root, folder);
  await fanOutFolderDelete(mainRoot, root, folder);
}

export { createFolder };
