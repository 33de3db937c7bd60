// Saving a note: its Markdown written through the source document (every construct the user did
// not change as it stood), autosaved after a pause, flushed when the editor goes away or the page
// is left. A note only opened is never written. A change stays unsaved until a save of it
// succeeds: a failed save is reported to the host, tried again with back-off (and at once when
// the window regains the focus, the network returns or the bridge answers again), and its text
// handed to the host to keep; leaving the page then asks first.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, type MutableRefObject } from "react";

import { onBridgeReachable } from "@/lib/client";

import { createAutosave } from "../../../lib/editor/autosave";
import { exportedBlock, type BlockExporter, type ExportableBlock, type SourceDocument } from "../../../lib/editor/source";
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
  /** Stops saving what is pending (the file changed under it) but keeps it as unsaved. */
  holdPending: () => void;
  /** After a failed save: tries again now. */
  retry: () => Promise<void>;
}

export function useSaving(editorRef: MutableRefObject<EditorInstance>, latest: LatestProps, metaRef: MutableRefObject<EditorMeta>): Saving {
  const source = useRef<SourceDocument | null>(null);
  const sourceReady = useRef<Promise<void>>(Promise.resolve());
  const sourceSettled = useRef(false);
  const markDirty = useCallback((dirty: boolean) => latest.current.onDirtyChange?.(dirty), [latest]);
  // Typing the host holds back from saving (the note changed on disk under it): still unsaved.
  const held = useRef(false);

  /** The document as Markdown: unchanged constructs as they stood, changed blocks exported. */
  const markdownNow = useCallback((): string => {
    const ed = editorRef.current;
    const doc = source.current;
    if (!doc) return ed.blocksToMarkdownLossy(ed.document);
    return doc.write(ed.prosemirrorState.doc, (id, _type, spacing) => exportedBlock(ed as unknown as BlockExporter<ExportableBlock>, id, spacing));
  }, [editorRef]);
  const markdownOf = useCallback((): string | Promise<string> => {
    if (sourceSettled.current) return markdownNow();
    return sourceReady.current.then(markdownNow);
  }, [markdownNow]);

  /** Hands the text as it stands to the host to keep (the page's storage). */
  const keepNow = useCallback(() => {
    const keep = latest.current.keepUnsaved;
    if (!keep) return;
    try {
      keep(markdownNow());
    } catch {
      // the document cannot be written out: nothing more to keep than before
    }
  }, [latest, markdownNow]);

  const autosave = useMemo(
    () =>
      createAutosave(
        async () => {
          const pending = markdownOf();
          const markdown = typeof pending === "string" ? pending : await pending;
          const blocks = editorRef.current.document;
          try {
            await latest.current.onSave(metaRef.current, blocks, markdown);
          } catch (e) {
            latest.current.keepUnsaved?.(markdown);
            throw e;
          }
        },
        latest.current.saveDebounceMs ?? 700,
        {
          settled: (error, pending) => {
            if (error == null && !pending) markDirty(false);
            latest.current.onSaveError?.(error);
          },
        },
      ),
    // The delay is fixed at creation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const changed = useCallback(() => {
    held.current = false;
    markDirty(true);
    autosave.touch();
  }, [autosave, markDirty]);

  const flush = useCallback(() => (autosave.pending() ? autosave.flush() : Promise.resolve()), [autosave]);
  const discardPending = useCallback(() => {
    held.current = false;
    if (autosave.failure() != null) latest.current.onSaveError?.(null);
    autosave.cancel();
  }, [autosave, latest]);
  const holdPending = useCallback(() => {
    const wasPending = autosave.pending();
    discardPending();
    held.current = held.current || wasPending;
  }, [autosave, discardPending]);
  const retry = useCallback(() => autosave.retry(), [autosave]);

  // Content the host gives that the file does not hold yet (restored typing) is saved as a change.
  useEffect(() => {
    if (latest.current.startChanged) changed();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A failed save is tried again at once when the window comes back, the network returns or the
  // bridge answers again, besides its back-off.
  useEffect(() => {
    const again = () => {
      if (autosave.failure() != null) void autosave.retry();
    };
    const visible = () => {
      if (document.visibilityState === "visible") again();
    };
    window.addEventListener("focus", again);
    window.addEventListener("online", again);
    document.addEventListener("visibilitychange", visible);
    const stop = onBridgeReachable(again);
    return () => {
      window.removeEventListener("focus", again);
      window.removeEventListener("online", again);
      document.removeEventListener("visibilitychange", visible);
      stop();
    };
  }, [autosave]);

  // Save what is pending when the editor goes away (tab closed, note switched) or the page is left;
  // what a failed save or the host holds back is kept, and leaving the page with it asks first.
  useLayoutEffect(() => {
    const unsavedBeyondSave = () => held.current || autosave.failure() != null;
    const hide = () => {
      if (autosave.pending() || held.current) keepNow();
      void autosave.flushPending();
    };
    const beforeUnload = (e: BeforeUnloadEvent) => {
      if (unsavedBeyondSave()) {
        keepNow();
        e.preventDefault();
        e.returnValue = "";
      }
      void autosave.flushPending();
    };
    window.addEventListener("pagehide", hide);
    window.addEventListener("beforeunload", beforeUnload);
    return () => {
      window.removeEventListener("pagehide", hide);
      window.removeEventListener("beforeunload", beforeUnload);
      if (unsavedBeyondSave()) keepNow();
      void autosave.flushPending();
      autosave.dispose();
    };
  }, [autosave, keepNow]);

  return { source, sourceReady, sourceSettled, markdownNow, markdownOf, autosave, markDirty, changed, flush, discardPending, holdPending, retry };
}
