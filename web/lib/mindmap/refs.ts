// Document links inside mind maps after notes, files or folders moved: a topic's note, file or
// mind-map link to a moved path takes the move's destination (also in another workspace).
import { normalizeRoot } from "@/lib/paths";
import type { RootMove } from "@/lib/workspace";

import type { MindmapDocument, Topic, TopicRef } from "./model";

export type { RootMove };

/** How moved paths are compared: NFC, backslashes as "/", a leading "./" removed, lower case. */
export function refPathKey(path: string): string {
  return path.normalize("NFC").replace(/\\/g, "/").replace(/^\.\//, "").toLowerCase();
}

const moveKey = (root: string, path: string) => `${normalizeRoot(root)}\u0000${refPathKey(path)}`;

/** The moves by the key of their source; the first move of a source wins. */
export function rootMoveMap(moves: readonly RootMove[]): Map<string, RootMove> {
  const map = new Map<string, RootMove>();
  for (const m of moves) {
    const key = moveKey(m.fromRoot, m.from);
    if (!map.has(key) && key !== moveKey(m.toRoot, m.to)) map.set(key, m);
  }
  return map;
}

function rewriteTopic(topic: Topic, moves: ReadonlyMap<string, RootMove>, count: { n: number }): Topic {
  let refs = topic.refs;
  if (refs?.length) {
    let changed = false;
    const next = refs.map((r): TopicRef => {
      if (!("relPath" in r)) return r;
      const m = moves.get(moveKey(r.root, r.relPath));
      if (!m) return r;
      changed = true;
      count.n++;
      return { ...r, root: m.toRoot, relPath: m.to };
    });
    if (changed) refs = next;
  }
  let childrenChanged = false;
  const children = topic.children.map((c) => {
    const next = rewriteTopic(c, moves, count);
    if (next !== c) childrenChanged = true;
    return next;
  });
  if (refs === topic.refs && !childrenChanged) return topic;
  return { ...topic, refs, children };
}

/** The document with its links to moved paths rewritten; `references` counts them, `changed` tells whether any were. */
export function rewriteRefs(
  doc: MindmapDocument,
  moves: readonly RootMove[] | ReadonlyMap<string, RootMove>,
): {
  doc: MindmapDocument;
  changed: boolean;
  references: number;
} {
  const map = moves instanceof Map ? moves : rootMoveMap(moves as readonly RootMove[]);
  if (map.size === 0) return { doc, changed: false, references: 0 };
  const count = { n: 0 };
  let changed = false;
  const sheets = doc.sheets.map((s) => {
    const root = rewriteTopic(s.root, map, count);
    if (root === s.root) return s;
    changed = true;
    return { ...s, root };
  });
  return changed ? { doc: { ...doc, sheets }, changed, references: count.n } : { doc, changed: false, references: 0 };
}
