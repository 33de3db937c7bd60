// Mind-map files in the workspace data layer: ".xmind" files as the tracked file kind "mindmap"
// (their pending changes carry it, and their writes are announced), a new map's file, and which
// maps were written, and when: the listener of those writes. Every written file's revision goes
// up, so a view of that file elsewhere (another pane, the union of all maps) knows to read it
// again after a link rewrite or another view's save.
import type { QueryClient } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";

import { extensionOf, referenceKey } from "@/lib/paths";
import { createFileUnderFreeName, freeFilePath, onFileWrite, registerTrackedFileKind, type FileWrite, type TrackedFileKind } from "@/lib/workspace";

export type MindmapWrite = FileWrite;

/** The tracked kind of ".xmind" files (the pending changes' stored kind). */
export const MINDMAP_FILES: TrackedFileKind = { kind: "mindmap", matches: (relPath) => extensionOf(relPath) === "xmind" };

/** Tracks ".xmind" files as mind maps in the data layer; answers the removal. */
export function trackMindmapFiles(): () => void {
  return registerTrackedFileKind(MINDMAP_FILES);
}

/** A new mind map's path: the stem cleaned as a note title ("mindmap" when nothing is left), then " 2", " 3", … past the listed files. */
export function mindmapFilePath(destDir: string | null | undefined, stem: string, listed: readonly string[]): string {
  return freeFilePath(destDir, stem, "xmind", "mindmap", listed);
}

/** Creates a ".xmind" file under the first free name of `stem`; answers its path. */
export function createMindmapFile(queryClient: QueryClient, root: string, args: { base64: string; stem: string; destDir?: string }): Promise<string> {
  return createFileUnderFreeName(queryClient, root, { ...args, ext: "xmind", fallback: "mindmap" });
}

const revisions = new Map<string, number>();
const listeners = new Set<() => void>();
let last: MindmapWrite | null = null;

function heard(write: MindmapWrite): void {
  const key = referenceKey(write.root, write.relPath);
  revisions.set(key, (revisions.get(key) ?? 0) + 1);
  last = write;
  for (const l of [...listeners]) l();
}

/** Listens to the writes of mind-map files (tracked by `trackMindmapFiles`); answers the removal. */
export function onMindmapWrite(listener: (write: MindmapWrite) => void): () => void {
  return onFileWrite(MINDMAP_FILES.kind, listener);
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
