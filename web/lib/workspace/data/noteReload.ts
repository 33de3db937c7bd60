// Reloading an open note when its body changes on disk outside the editor.
import { getWorkspaceApi } from "../api";
import { subscribeRoot } from "./watch";

/** Quiet period after a change before the open note is read again. */
export const NOTE_RELOAD_MS = 250;

/**
 * Watches `root` and, 250 ms after the last change, reads the note at `relPath`; when the body
 * read differs from `currentBody()`, calls `onChange` with it. Read failures are ignored.
 * Answers the function that stops watching.
 */
export function watchOpenNote(root: string, relPath: string, currentBody: () => string, onChange: (body: string) => void): () => void {
  let disposed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let unsubscribe: (() => void) | null = null;

  const check = async () => {
    try {
      const doc = await getWorkspaceApi(root).readNote(relPath);
      if (!disposed && doc.markdownBody !== currentBody()) onChange(doc.markdownBody);
    } catch {
      // the note may be gone or half written; the next change tries again
    }
  };

  subscribeRoot(root, () => {
    if (disposed) return;
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      void check();
    }, NOTE_RELOAD_MS);
  }).then(
    (u) => {
      if (disposed) u();
      else unsubscribe = u;
    },
    () => {},
  );

  return () => {
    if (disposed) return;
    disposed = true;
    if (timer !== undefined) clearTimeout(timer);
    unsubscribe?.();
  };
}
