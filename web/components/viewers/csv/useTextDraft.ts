// The text being edited in a plain text area: each change reports dirty and restarts a timer, after
// which the whole text is saved. The file's text from outside replaces the draft only when it is
// news: the echo of the draft's own save is ignored, and unsaved changes are never replaced.
import { useCallback, useEffect, useRef, useState } from "react";

export const SAVE_DELAY_MS = 800;

export interface TextDraft {
  text: string;
  edit: (next: string) => void;
}

export function useTextDraft(
  value: string,
  save: (text: string) => Promise<void> | void,
  onDirtyChange?: (dirty: boolean) => void,
  delayMs: number = SAVE_DELAY_MS,
): TextDraft {
  const [text, setText] = useState(value);
  const draft = useRef(value);
  // the text on disk as far as this draft knows: the last outside value taken, or its own last save
  const known = useRef(value);
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ save, onDirtyChange });
  latest.current = { save, onDirtyChange };

  useEffect(() => {
    if (value === known.current || dirty.current) return;
    known.current = value;
    draft.current = value;
    setText(value);
  }, [value]);

  const flush = useCallback(async () => {
    timer.current = null;
    const saving = draft.current;
    try {
      await latest.current.save(saving);
    } catch {
      // the host reports the failure; the changes stay unsaved
      return;
    }
    known.current = saving;
    // typing that went on during the save keeps the draft dirty
    if (draft.current === saving && timer.current == null && dirty.current) {
      dirty.current = false;
      latest.current.onDirtyChange?.(false);
    }
  }, []);

  const edit = useCallback(
    (next: string) => {
      draft.current = next;
      setText(next);
      if (!dirty.current) {
        dirty.current = true;
        latest.current.onDirtyChange?.(true);
      }
      if (timer.current != null) clearTimeout(timer.current);
      timer.current = setTimeout(() => void flush(), delayMs);
    },
    [delayMs, flush],
  );

  // leaving with changes pending saves them at once
  useEffect(
    () => () => {
      if (timer.current == null) return;
      clearTimeout(timer.current);
      void flush();
    },
    [flush],
  );

  return { text, edit };
}
