// Links written in texts about a note (a comment on it, say) count as the note's links, marked
// with where they came from.
import type { Link, LinkIndex } from "./build";
import { resolveTarget } from "./build";
import { wikiLinks } from "./keys";

/** A text about a note of the index: the note's path and what the text says. */
export interface NoteText {
  relPath: string;
  body: string;
}

/**
 * The index with the links of `texts`: for each text about a note the index holds, each wiki
 * link of its body that resolves to another note joins the note's outgoing links as from `via`
 * (once per resolved note, and not when the note links there already), and the note joins that
 * note's backlinks. The same index when no text adds anything.
 */
export function addTextLinks(index: LinkIndex, texts: readonly NoteText[], via: string): LinkIndex {
  const added = new Map<string, Link[]>();
  for (const text of texts) {
    const note = index.notes[text.relPath];
    if (!note || typeof text.body !== "string") continue;
    const list = added.get(note.relPath) ?? [];
    for (const l of wikiLinks(text.body)) {
      const to = resolveTarget(index.lookup, l.target);
      if (to == null || to === note.relPath || list.some((x) => x.relPath === to)) continue;
      list.push({ ...l, relPath: to, via });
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
