// Creating a note: the candidate series Title, Title 2, Title 3, … tried one after the other.
import { newNoteContent, noteCandidatePath, noteStem, type NoteContent } from "../note";
import type { NoteEntry } from "./types";

/** The desktop and the bridge give up after this many taken names. */
export const MAX_CREATE_ATTEMPTS = 50;

/** The entry of a note just created at `relPath`. */
export function createdEntry(relPath: string): NoteEntry {
  return { relPath, name: noteStem(relPath), modifiedMs: Date.now(), downloaded: true };
}

/**
 * Tries the candidates in order with `attempt`, each with the new-note content titled by its own
 * stem. A failure that `taken` recognises moves on to the next candidate; any other failure, or
 * a taken name at the last attempt, is the creation's error.
 */
export async function createInSeries(
  title: string,
  parent: string | undefined,
  attempt: (relPath: string, content: NoteContent) => Promise<void>,
  taken: (error: unknown) => boolean,
): Promise<NoteEntry> {
  for (let n = 1; ; n++) {
    const relPath = noteCandidatePath(parent, title, n);
    const { markdown, sidecar } = newNoteContent(noteStem(relPath));
    try {
      await attempt(relPath, { markdown, sidecar });
      return createdEntry(relPath);
    } catch (error) {
      if (n >= MAX_CREATE_ATTEMPTS || !taken(error)) throw error;
    }
  }
}
