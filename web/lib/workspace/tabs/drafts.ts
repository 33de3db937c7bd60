// Pending drafts: notes opened but not yet on disk, in memory only, keyed by normalised root,
// NUL and relPath. Nothing is written until the editor first saves a non-empty body.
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

export function getDraft(ref: DocRef): PendingDraft | null {
  return drafts.get(docKey(ref))?.draft ?? null;
}

export function hasDraft(ref: DocRef): boolean {
  return drafts.has(docKey(ref));
}

export function setDraft(ref: DocRef, draft: PendingDraft): void {
  drafts.set(docKey(ref), { ref: { root: ref.root, relPath: ref.relPath }, draft });
}

export function discardDraft(ref: DocRef): void {
  drafts.delete(docKey(ref));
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
  }
}

export function clearDraftsForTest(): void {
  drafts.clear();
}
