// Pending drafts: notes opened but not yet on disk, in memory only, keyed by normalised root,
// NUL and relPath. Nothing is written until the editor first saves a non-empty body.
import { useCallback, useSyncExternalStore } from "react";

import { docKey, remapRef, type DocRef, type PathChange } from "./docRef";

export interface PendingDraft {
  /** The path the note is meant to get. */
  realPath: string;
  meta: { title: string } & Record<string, unknown>;
  blocks: unknown[] | null;
  markdown: string;
  /** The create operation is under way. */
  creating: boolean;
}

const drafts = new Map<string, { ref: DocRef; draft: PendingDraft }>();
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

export function subscribeDrafts(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Whether `ref` is a pending draft, following drafts as they come and go (a draft's first save ends it). */
export function useIsDraft(ref: DocRef): boolean {
  const { root, relPath } = ref;
  return useSyncExternalStore(
    subscribeDrafts,
    useCallback(() => hasDraft({ root, relPath }), [root, relPath]),
    () => false,
  );
}

export function getDraft(ref: DocRef): PendingDraft | null {
  return drafts.get(docKey(ref))?.draft ?? null;
}

export function hasDraft(ref: DocRef): boolean {
  return drafts.has(docKey(ref));
}

export function setDraft(ref: DocRef, draft: PendingDraft): void {
  const key = docKey(ref);
  const had = drafts.has(key);
  drafts.set(key, { ref: { root: ref.root, relPath: ref.relPath }, draft });
  if (!had) notify();
}

export function discardDraft(ref: DocRef): void {
  if (drafts.delete(docKey(ref))) notify();
}

/** The draft paths of `root`, for choosing a free name. */
export function draftPaths(root: string): DocRef[] {
  return [...drafts.values()].map((d) => d.ref).filter((r) => docKey({ root, relPath: "" }) === docKey({ root: r.root, relPath: "" }));
}

export function applyDraftChange(change: PathChange): void {
  for (const [key, { ref, draft }] of [...drafts]) {
    const to = remapRef(ref, change);
    if (to === ref) continue;
    drafts.delete(key);
    if (to) drafts.set(docKey(to), { ref: to, draft: { ...draft, realPath: to.relPath } });
    notify();
  }
}

export function clearDraftsForTest(): void {
  drafts.clear();
  notify();
}
