// The comments as a source of the link index: links written in a comment about a note count as
// the note's links (marked "via comment").
import { normalizeRoot } from "@/lib/paths";
import type { LinkTextSource, NoteText } from "@/lib/workspace";

import { commentsKey } from "./store";

/** The links' mark, and the source's id. */
export const COMMENT_LINKS = "comment";

const PREFIX = commentsKey("");

/**
 * The stored comments about notes and files of `root`, from every workspace's comment list on
 * this device (a joined folder's comments live under its main folder's list).
 */
export function commentNoteTexts(root: string, storage: Storage = localStorage): NoteText[] {
  const want = normalizeRoot(root);
  const out: NoteText[] = [];
  try {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (!key?.startsWith(PREFIX)) continue;
      const list: unknown = JSON.parse(storage.getItem(key) ?? "[]");
      if (!Array.isArray(list)) continue;
      for (const c of list as Array<{ target?: { kind?: string; root?: unknown; relPath?: unknown }; body?: unknown }>) {
        const t = c?.target;
        if (t?.kind === "file" && typeof t.root === "string" && normalizeRoot(t.root) === want && typeof t.relPath === "string" && typeof c.body === "string")
          out.push({ relPath: t.relPath, body: c.body });
      }
    }
  } catch {
    // storage unavailable or a list unreadable: the index goes without comment links
  }
  return out;
}

export const commentLinkSource: LinkTextSource = { id: COMMENT_LINKS, textsOf: (root) => commentNoteTexts(root) };
