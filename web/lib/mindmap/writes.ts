// Which mind-map files were written, and when: the mind-map side's listener of the data layer's
// mind-map writes. Every written file's revision goes up, so a view of that file elsewhere (another
// pane, the union of all maps) knows to read it again after a link rewrite or another view's save.
import { useSyncExternalStore } from "react";

import { referenceKey } from "@/lib/paths";
import { onMindmapWrite, type MindmapWrite } from "@/lib/workspace";

const revisions = new Map<string, number>();
const listeners = new Set<() => void>();
let last: MindmapWrite | null = null;

function heard(write: MindmapWrite): void {
  const key = referenceKey(write.root, write.relPath);
  revisions.set(key, (revisions.get(key) ?? 0) + 1);
  last = write;
  for (const l of [...listeners]) l();
}

/** Starts listening to mind-map writes; answers the function that stops it. */
export function listenToMindmapWrites(): () => void {
  return onMindmapWrite(heard);
}

/** How many times the file was written since listening began (0 for none). */
export function mindmapRevision(root: string, relPath: string): number {
  return revisions.get(referenceKey(root, relPath)) ?? 0;
}

/** The last write heard (its contents included); null before any. */
export function lastMindmapWrite(): MindmapWrite | null {
  return last;
}

export function subscribeMindmapWrites(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The file's revision, re-rendering the caller when it is written. */
export function useMindmapRevision(root: string, relPath: string): number {
  return useSyncExternalStore(
    subscribeMindmapWrites,
    () => mindmapRevision(root, relPath),
    () => 0,
  );
}
