// Links written in comments about a note count as the note's links (marked "via comment").
import { normalizeRoot } from "@/lib/paths";

import type { Link, LinkIndex } from "./build";
import { resolveTarget } from "./build";
import { wikiLinks } from "./keys";

/** A comment as the index reads it: what it is about and what it says. */
export interface CommentLike {
  target: { kind: string; root?: string; relPath?: string };
  body: string;
}

/**
 * The index with the links of the comments on its notes: for each comment on a note of `root`
 * (every root when none is given) that the index holds, each wiki link of its body that
 * resolves to another note joins the note's outgoing links (once per resolved note, and not
 * when the note links there already), and the note joins that note's backlinks. The same index
 * when no comment adds anything.
 */
export function addCommentLinks(index: LinkIndex, comments: readonly CommentLike[], root?: string): LinkIndex {
  const want = root != null ? normalizeRoot(root) : null;
  const added = new Map<string, Link[]>();
  for (const c of comments) {
    const t = c.target;
    if (t.kind !== "file" || !t.root || !t.relPath) continue;
    if (want != null && normalizeRoot(t.root) !== want) continue;
    const note = index.notes[t.relPath];
    if (!note || typeof c.body !== "string") continue;
    const list = added.get(note.relPath) ?? [];
    for (const l of wikiLinks(c.body)) {
      const to = resolveTarget(index.lookup, l.target);
      if (to == null || to === note.relPath || list.some((x) => x.relPath === to)) continue;
      list.push({ ...l, relPath: to, via: "comment" });
    }
    if (list.length > 0) added.set(note.relPath, list);
  }
  if (added.size === 0) return index;
  const notes = { ...index.notes };
  const backlinks = { ...index.backlinks };
  for (const [from, links] of added) {
    const note = notes[from];
    const fresh = links.filter((l) => !note.outgoing.some((o) => o.relPath === l.relPath));
    if (fresh.length > 0) notes[from] = { ...note, outgoing: [...note.outgoing, ...fresh] };
    for (const l of links) {
      const list = backlinks[l.relPath!] ?? [];
      if (!list.includes(from)) backlinks[l.relPath!] = [...list, from];
    }
  }
  return { notes, backlinks, lookup: index.lookup };
}

const COMMENTS_PREFIX = "orvane:workspace-comments:";

/**
 * The stored comments about documents of `root`, from every workspace's comment list on this
 * device (a joined folder's comments live under its main folder's list).
 */
export function storedCommentsOf(root: string): CommentLike[] {
  const want = normalizeRoot(root);
  const out: CommentLike[] = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key?.startsWith(COMMENTS_PREFIX)) continue;
      const list: unknown = JSON.parse(localStorage.getItem(key) ?? "[]");
      if (!Array.isArray(list)) continue;
      for (const c of list as CommentLike[]) {
        const t = c?.target;
        if (t?.kind === "file" && typeof t.root === "string" && normalizeRoot(t.root) === want && typeof c.body === "string") out.push(c);
      }
    }
  } catch {
    // storage unavailable or a list unreadable: the index goes without comment links
  }
  return out;
}
