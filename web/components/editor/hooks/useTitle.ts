// The title field's state: what it shows, and committing it (on leaving the field) as a rename
// through the host, which may refuse it; an empty title goes back to the one committed.
import { useRef, useState, type MutableRefObject } from "react";

import type { EditorInstance } from "../schema";
import type { EditorMeta, LatestProps } from "../types";
import type { Saving } from "./useSaving";

export interface TitleState {
  title: string;
  /** The title typed: shown, and the meta saved with the note. */
  edit: (next: string) => void;
  /** Back to the committed title. */
  revert: () => void;
  commit: () => Promise<void>;
}

export function useTitle(editor: EditorInstance, latest: LatestProps, metaRef: MutableRefObject<EditorMeta>, saving: Saving): TitleState {
  const [title, setTitleState] = useState(latest.current.meta.title);
  const titleRef = useRef(latest.current.meta.title);
  const committedTitle = useRef(latest.current.meta.title);
  const setTitle = (next: string) => {
    titleRef.current = next;
    setTitleState(next);
  };
  const { autosave, markdownOf, markDirty } = saving;

  const revert = () => {
    setTitle(committedTitle.current);
    metaRef.current = { ...metaRef.current, title: committedTitle.current };
  };

  const edit = (next: string) => {
    setTitle(next);
    metaRef.current = { ...metaRef.current, title: next };
    markDirty(true);
  };

  const commit = async () => {
    const next = titleRef.current;
    const committed = committedTitle.current;
    if (next.trim() === "") {
      revert();
      return;
    }
    if (next === committed) {
      markDirty(false);
      return;
    }
    autosave.cancel();
    const markdown = await markdownOf();
    const blocks = editor.document;
    const meta = { ...metaRef.current, title: next };
    let answer: boolean | void = undefined;
    try {
      answer = await latest.current.onRenameTitle?.(next, meta, blocks, markdown);
    } catch {
      answer = false;
    }
    if (answer === false) {
      setTitle(committed);
      metaRef.current = { ...metaRef.current, title: committed };
      return;
    }
    committedTitle.current = next;
    metaRef.current = meta;
    markDirty(false);
  };

  return { title, edit, revert, commit };
}
