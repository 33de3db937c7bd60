// Notes whose saved body is not their text (encrypted notes): a feature that holds the text of
// such notes while they are open registers a source here, and the frame asks it for what a
// note reads as (printing prints that text, and nothing while the note is locked).
import { useSyncExternalStore } from "react";

import { createRegistry } from "./registry";

export interface UnlockedNoteSource {
  id: string;
  /** The note's text while this page holds it; null when it does not (also for plain notes). */
  body(root: string, relPath: string): string | null;
  subscribe(listener: () => void): () => void;
}

export const unlockedNoteSources = createRegistry<UnlockedNoteSource>();

export function registerUnlockedNoteSource(source: UnlockedNoteSource): () => void {
  return unlockedNoteSources.register(source);
}

/** The note's text from the first source that holds it, else null. */
export function unlockedNoteBody(root: string, relPath: string): string | null {
  for (const s of unlockedNoteSources.list()) {
    const body = s.body(root, relPath);
    if (body != null) return body;
  }
  return null;
}

function subscribeAll(listener: () => void): () => void {
  let offs = unlockedNoteSources.list().map((s) => s.subscribe(listener));
  const offList = unlockedNoteSources.subscribe(() => {
    offs.forEach((off) => off());
    offs = unlockedNoteSources.list().map((s) => s.subscribe(listener));
    listener();
  });
  return () => {
    offList();
    offs.forEach((off) => off());
  };
}

/** `unlockedNoteBody`, re-rendering the caller when it changes. */
export function useUnlockedNoteBody(root: string, relPath: string): string | null {
  const read = () => (root ? unlockedNoteBody(root, relPath) : null);
  return useSyncExternalStore(subscribeAll, read, read);
}
