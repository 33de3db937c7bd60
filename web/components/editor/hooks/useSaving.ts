// Saving a note: its Markdown written through the source document (every construct the user did
// not change as it stood), autosaved after a pause, flushed when the editor goes away or the page
// is left. A note only opened is never written.
import { useCallback, useLayoutEffect, useMemo, useRef, type MutableRefObject } from "react";

import { createAutosave } from "../../../lib/editor/autosave";
import { escapeBlock, type SourceDocument } from "../../../lib/editor/source";
import type { EditorInstance } from "../schema";
import type { EditorMeta, LatestProps } from "../types";

export interface Saving {
  /** The note's body as read, which writes every block the user did not change back as it stood. */
  source: MutableRefObject<SourceDocument | null>;
  /** Settles once the source document is in place. */
  sourceReady: MutableRefObject<Promise<void>>;
  sourceSettled: MutableRefObject<boolean>;
  /** The document as Markdown now. */
  markdownNow: () => string;
  /** The document as Markdown, once the source document is in place. */
  markdownOf: () => string | Promise<string>;
  autosave: ReturnType<typeof createAutosave>;
  markDirty: (dirty: boolean) => void;
  /** Records a change by the user: the note is dirty and saved after the pause. */
  changed: () => void;
  /** Saves what is pending; an unchanged note writes nothing. */
  flush: () => Promise<void>;
  /** Forgets what is pending without saving it. */
  discardPending: () => void;
}

export function useSaving(editorRef: MutableRefObject<EditorInstance>, latest: LatestProps, metaRef: MutableRefObject<EditorMeta>): Saving {
  const source = useRef<SourceDocument | null>(null);
  const sourceReady = useRef<Promise<void>>(Promise.resolve());
  const sourceSettled = useRef(false);
  const markDirty = useCallback((dirty: boolean) => latest.current.onDirtyChange?.(dirty), [latest]);
  // Whether anything changed since the note was read or last saved: flushing an unchanged note
  // writes nothing, so a note only opened stays as it is on disk.
  const changedSinceSave = useRef(false);

  /** The document as Markdown: unchanged constructs as they stood, changed blocks exported. */
  const markdownNow = useCallback((): string => {
    const ed = editorRef.current;
    const doc = source.current;
    if (!doc) return ed.blocksToMarkdownLossy(ed.document);
    return doc.write(ed.prosemirrorState.doc, (id) => {
      const block = ed.getBlock(id);
      if (!block) return "";
      if (block.type === "raw") return (block.props as { source: string }).source;
      return ed.blocksToMarkdownLossy([escapeBlock(block)] as (typeof block)[]);
    });
  }, [editorRef]);
  const markdownOf = useCallback((): string | Promise<string> => {
    if (sourceSettled.current) return markdownNow();
    return sourceReady.current.then(markdownNow);
  }, [markdownNow]);

  const autosave = useMemo(
    () =>
      createAutosave(async () => {
        changedSinceSave.current = false;
        const pending = markdownOf();
        const markdown = typeof pending === "string" ? pending : await pending;
        const blocks = editorRef.current.document;
        await latest.current.onSave(metaRef.current, blocks, markdown);
        markDirty(false);
      }, latest.current.saveDebounceMs ?? 700),
    // The delay is fixed at creation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const changed = useCallback(() => {
    changedSinceSave.current = true;
    markDirty(true);
    autosave.touch();
  }, [autosave, markDirty]);

  const flush = useCallback(() => (changedSinceSave.current || autosave.pending() ? autosave.flush() : Promise.resolve()), [autosave]);
  const discardPending = useCallback(() => {
    changedSinceSave.current = false;
    autosave.cancel();
  }, [autosave]);

  // Save what is pending when the editor goes away (tab closed, note switched) or the page is left.
  useLayoutEffect(() => {
    const leave = () => void autosave.flushPending();
    window.addEventListener("pagehide", leave);
    window.addEventListener("beforeunload", leave);
    return () => {
      window.removeEventListener("pagehide", leave);
      window.removeEventListener("beforeunload", leave);
      void autosave.flushPending();
    };
  }, [autosave]);

  return { source, sourceReady, sourceSettled, markdownNow, markdownOf, autosave, markDirty, changed, flush, discardPending };
}
