// Loading a note into the editor: its Markdown parsed into blocks after mounting (the editor takes
// no input until they are in place), or, when it opened from saved blocks, matched to them in the
// background. Changes are reported from then on; the load itself marks nothing dirty.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";

import { stripLeadingTitleHeading } from "@/lib/workspace";

import { markLightBlocks } from "../../../lib/editor/lazyBlocks";
import { guessedHeight } from "../../../lib/editor/nodeViews";
import {
  LoadAborted,
  loadForBlocks,
  loadFromMarkdown,
  replaceDocument,
  type MarkdownParser,
  type ParsedBlock,
  type SourceDocument,
} from "../../../lib/editor/source";
import { leadingBlocks, titleInBody } from "../documentBlocks";
import type { EditorBlock, EditorInstance } from "../schema";
import type { EditorMeta, LatestProps } from "../types";
import type { Saving } from "./useSaving";

export interface Loading {
  /** Whether the note's blocks are in place, so that the editor takes input. */
  ready: boolean;
  /** Whether the body's first block is the title as a level-1 heading (the title field is then hidden). */
  inBody: boolean;
  /** For the editor's change event. */
  onChange: () => void;
}

/** Runs `work` once the page is idle (a little later where it cannot tell); answers a cancel. */
function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(work, { timeout: 2000 });
    return () => cancelIdleCallback(handle);
  }
  const timer = setTimeout(work, 200);
  return () => clearTimeout(timer);
}

/**
 * Runs `work` once the page is idle after the next two frames (the note's first screen is painted
 * by then); answers a cancel.
 */
function whenShownAndIdle(work: () => void): () => void {
  if (typeof requestAnimationFrame !== "function") return whenIdle(work);
  let cancel: (() => void) | undefined;
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      frame = 0;
      cancel = whenIdle(work);
    });
  });
  return () => {
    if (frame) cancelAnimationFrame(frame);
    cancel?.();
  };
}

/** The saved blocks to open from, if any. */
export function initialBlocksOf(blocks: unknown[] | null | undefined): EditorBlock[] | undefined {
  return blocks && blocks.length > 0 ? (blocks as EditorBlock[]) : undefined;
}

export function useLoading(
  editor: EditorInstance,
  latest: LatestProps,
  metaRef: MutableRefObject<EditorMeta>,
  saving: Saving,
  initialBlocks: EditorBlock[] | undefined,
): Loading {
  const props = latest.current;
  const suppressChange = useRef(false);
  const [failure, setFailure] = useState<unknown>(null);
  if (failure) throw failure instanceof Error ? failure : new Error(String(failure));
  // Until a long note's blocks are in place the editor takes no input that the parse would replace.
  const [ready, setReady] = useState(() => !!initialBlocks || (props.initialMarkdown ?? "").trim() === "");
  const [inBody, setInBody] = useState(() =>
    initialBlocks
      ? titleInBody(initialBlocks, props.meta.title)
      : stripLeadingTitleHeading(props.initialMarkdown ?? "", props.meta.title) !== (props.initialMarkdown ?? ""),
  );
  // The document last seen: an update that leaves it as it was (the editor turning editable) is no change.
  const seenDoc = useRef<unknown>(null);
  if (seenDoc.current === null) seenDoc.current = editor.prosemirrorState.doc;

  useEffect(() => {
    let live = true;
    const signal = { aborted: false };
    let timer: ReturnType<typeof setTimeout> | undefined;
    let cancelSettle: (() => void) | undefined;
    // What only a save needs is worked out once the note is shown (or by the first save, if sooner).
    const settleLater = (doc: SourceDocument) => (cancelSettle = whenShownAndIdle(() => doc.settle()));
    const { source, sourceReady, sourceSettled } = saving;
    const markdown = latest.current.initialMarkdown ?? "";
    const parser = editor as unknown as MarkdownParser;
    if (initialBlocks) {
      const shown = editor.prosemirrorState.doc;
      sourceReady.current = loadForBlocks(parser, markdown, initialBlocks as unknown as ParsedBlock[], 40, signal)
        .then((doc) => {
          doc.attach(shown);
          if (!live) return;
          source.current = doc;
          settleLater(doc);
        })
        .catch(() => undefined);
    } else if (markdown.trim() !== "") {
      sourceReady.current = loadFromMarkdown(parser, markdown, 40, signal)
        .then(({ blocks, source: doc }) => {
          if (!live) return;
          suppressChange.current = true;
          if (blocks.length > 0) {
            replaceDocument(editor, blocks);
            // the view is made once they are in place, with the blocks far out of view drawn light
            if (typeof window !== "undefined") markLightBlocks(editor.prosemirrorState.doc, window.innerHeight, guessedHeight);
          } else editor.replaceBlocks(editor.document, [{ type: "paragraph" } as EditorBlock]);
          doc.attach(editor.prosemirrorState.doc);
          seenDoc.current = editor.prosemirrorState.doc;
          source.current = doc;
          settleLater(doc);
          setInBody(titleInBody(blocks as unknown as EditorBlock[], metaRef.current.title));
          setReady(true);
          timer = setTimeout(() => (suppressChange.current = false), 0);
        })
        .catch((e) => {
          if (live && !(e instanceof LoadAborted)) setFailure(e);
        });
    } else {
      const doc = editor.prosemirrorState.doc;
      sourceReady.current = loadFromMarkdown(parser, markdown).then(({ source: empty }) => {
        empty.attach(doc);
        if (live) source.current = empty;
      });
    }
    void sourceReady.current.finally(() => (sourceSettled.current = true));
    return () => {
      live = false;
      signal.aborted = true;
      if (timer) clearTimeout(timer);
      cancelSettle?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const { changed } = saving;
  const onChange = useCallback(() => {
    const doc = editor.prosemirrorState.doc;
    if (suppressChange.current || doc === seenDoc.current) {
      seenDoc.current = doc;
      return;
    }
    seenDoc.current = doc;
    setInBody(titleInBody(leadingBlocks(editor), metaRef.current.title));
    changed();
  }, [editor, changed, metaRef]);

  return { ready, inBody, onChange };
}
