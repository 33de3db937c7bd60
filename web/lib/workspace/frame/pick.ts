// A view's request that the user pick a document (a mind map linking a note, for one). Whatever
// view offers documents to choose from (quick open) hears the request, and its choice answers it
// instead of opening the document; closing that view without a choice cancels it.

export interface PickedDocument {
  kind: "note" | "file";
  root: string;
  relPath: string;
  name: string;
}

let pending: { resolve(doc: PickedDocument | null): void } | null = null;
const listeners = new Set<() => void>();
const changed = () => [...listeners].forEach((l) => l());

/**
 * Asks for a document; answers the choice, or null when the request is cancelled (also when a
 * newer request takes its place).
 */
export function requestDocumentPick(): Promise<PickedDocument | null> {
  pending?.resolve(null);
  return new Promise((resolve) => {
    pending = { resolve };
    changed();
  });
}

export function hasPendingPick(): boolean {
  return pending != null;
}

/** Hands the choice to the pending request; false when there is none (the caller opens it instead). */
export function answerPick(doc: PickedDocument): boolean {
  if (!pending) return false;
  const p = pending;
  pending = null;
  changed();
  p.resolve(doc);
  return true;
}

export function cancelPick(): void {
  if (!pending) return;
  const p = pending;
  pending = null;
  changed();
  p.resolve(null);
}

/** Hears each new request and each answer or cancellation. */
export function subscribePick(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
