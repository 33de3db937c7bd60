// The note editors open in this window, as far as link maintenance needs them: each can save what
// is typed at once, and is told when its note was rewritten on disk so that it shows the new text.
import { normalizeRelPath, normalizeRoot } from "@/lib/paths";

export interface OpenNoteEditor {
  root: string;
  relPath: string;
  /** Saves what is typed and not yet saved. */
  flush(): Promise<void>;
  /**
   * The note was rewritten on disk. Answers true when the editor takes the new text (its
   * document in the cache is replaced and it loads again), false when it keeps what was typed
   * since the flush (it says the note changed on disk).
   */
  rewritten(): boolean;
}

const editors = new Set<OpenNoteEditor>();

/** Adds an open editor; answers the function that removes it. */
export function registerOpenNoteEditor(editor: OpenNoteEditor): () => void {
  editors.add(editor);
  return () => void editors.delete(editor);
}

const sameRoot = (a: string, b: string) => normalizeRoot(a) === normalizeRoot(b);

/**
 * Saves every open editor of `root`, except those on a path `skip` names (a note moved away from
 * it must not be written there again); a failed save is left to its editor.
 */
export async function flushOpenNoteEditors(root: string, skip: (relPath: string) => boolean = () => false): Promise<void> {
  await Promise.all([...editors].filter((e) => sameRoot(e.root, root) && !skip(e.relPath)).map((e) => e.flush().catch(() => {})));
}

/**
 * Tells the editors of the note that it was rewritten; answers false when one of them keeps its
 * typing (its document must then not be replaced under it), true otherwise.
 */
export function noteRewritten(root: string, relPath: string): boolean {
  const key = normalizeRelPath(relPath);
  let take = true;
  for (const e of [...editors]) {
    if (!sameRoot(e.root, root) || normalizeRelPath(e.relPath) !== key) continue;
    try {
      if (!e.rewritten()) take = false;
    } catch {
      // an editor gone mid-way takes nothing
    }
  }
  return take;
}
