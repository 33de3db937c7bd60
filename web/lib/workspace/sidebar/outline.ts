// The first rows of a folder's tree, laid out straight from its listings before the whole tree is
// built: one pass groups the entries under the top-level nodes, the top level is ordered by
// picking only as many nodes as the rows asked for, and only the folders open among those rows
// are grouped further. Every node shown carries what the built tree's node will carry (key, name,
// note, file, date, whether it has children), so the rows are the built tree's first rows.
//
// The listings name each path once (they come from a file system); under that rule the rows
// agree with `visibleRows(sortTree(buildTree(…)))`. A level whose order would depend on the
// build's order (two children of one name, which only a folder note pulling its sub-pages up can
// make) is not laid out here: `firstRows` then answers null.
import type { FileEntry, NoteEntry } from "../api/types";
import { lastSegment, type SiblingOrder, type TreeNode, type TreeRow } from "./tree";

const FOLDER = 0;
const NOTE = 1;
const FILE = 2;

/** Entries at the node's own key and strictly below it, as indices in entry order. */
interface Group {
  key: string;
  at: number[];
  below: number[];
}

/** The children of one node (or the top level), unordered. */
interface Level {
  nodes: TreeNode[];
  /** The nodes that have children. */
  parents: Sketch[];
  /** Two children share a name: their order is the build's. */
  tied: boolean;
}

/** A children array that only tells that there are children (a row shows a caret for it). */
const SOME_CHILDREN: TreeNode[] = Object.freeze([
  Object.freeze({ key: "", name: "", entry: null, file: null, date: 0, children: Object.freeze([]) as unknown as TreeNode[] }),
]) as unknown as TreeNode[];
const NO_CHILDREN: TreeNode[] = Object.freeze([]) as unknown as TreeNode[];

/**
 * A node with entries below or sharing its key, as the built tree has it but without its subtree:
 * its children are laid out on demand (`Outline.levelOf`) and its `children` array only tells
 * whether there are any. (A lone note is a plain node, whole already.)
 */
class Sketch implements TreeNode {
  readonly name: string;
  readonly children: TreeNode[];
  private knownDate: number | null = null;
  constructor(
    readonly key: string,
    readonly entry: NoteEntry | null,
    readonly file: FileEntry | null,
    hasChildren: boolean,
    /** The entries at and below the node. */
    readonly group: Group,
    /** A plain folder that takes the note of its own name, and that note's sub-pages. */
    readonly folds: boolean,
    private readonly outline: Outline,
  ) {
    this.name = lastSegment(key);
    this.children = hasChildren ? SOME_CHILDREN : NO_CHILDREN;
  }
  /** The newest modification time below and at the node (worked out when first asked). */
  get date(): number {
    if (this.knownDate == null) this.knownDate = this.outline.dateOf(this.group);
    return this.knownDate;
  }
}

/** Whether a note's path ends in ".md" exactly (its key cannot meet another note's key). */
function plainExtension(relPath: string): boolean {
  return relPath.endsWith(".md");
}

function keyOfNote(relPath: string): string {
  const n = relPath.length;
  // ".md" in any case, as noteKey
  if (n >= 3 && relPath.charCodeAt(n - 3) === 46 && (relPath.charCodeAt(n - 2) | 32) === 109 && (relPath.charCodeAt(n - 1) | 32) === 100) {
    return relPath.slice(0, n - 3);
  }
  return relPath;
}

/** The entries of a folder's listings, indexed once, and the levels laid out so far. */
export class Outline {
  private readonly keys: string[] = [];
  private readonly kinds: number[] = [];
  private readonly refs: (NoteEntry | FileEntry | null)[] = [];
  private readonly levels = new Map<Group | null, Level>();
  private dead: Uint8Array | null = null;

  constructor(notes: readonly NoteEntry[], files: readonly FileEntry[], folders: readonly string[]) {
    // folders, then notes, then files: the order in which the build meets them
    for (const f of folders) {
      const key = f.replace(/\/+$/, "");
      if (key === "") continue;
      this.keys.push(key);
      this.kinds.push(FOLDER);
      this.refs.push(null);
    }
    for (const n of notes) {
      this.keys.push(keyOfNote(n.relPath));
      this.kinds.push(NOTE);
      this.refs.push(n);
    }
    for (const f of files) {
      this.keys.push(f.relPath);
      this.kinds.push(FILE);
      this.refs.push(f);
    }
  }

  get size(): number {
    return this.keys.length;
  }

  /** The top level. */
  top(): Level {
    return this.level(null, null);
  }

  /** The children of a node shown by this outline. */
  levelOf(node: TreeNode): Level {
    // a lone note (a plain node) has nothing below
    if (!(node instanceof Sketch)) return { nodes: [], parents: [], tied: false };
    return this.level(node.group, node);
  }

  private level(group: Group | null, owner: Sketch | null): Level {
    const known = this.levels.get(group);
    if (known) return known;
    const made = this.layOut(group, owner);
    this.levels.set(group, made);
    return made;
  }

  /** Groups the entries below `group` (all entries for the top) under the children's keys. */
  private layOut(group: Group | null, owner: Sketch | null): Level {
    const { keys, kinds, refs } = this;
    // a key's parent ends at its last "/" from the second character on (the build's parentOf),
    // so a child's key ends at the first "/" after the parent's key and its own separator
    const from = group ? group.key.length + 1 : 1;
    const groups = new Map<string, Group>();
    const leaves: number[] = [];
    // entries come folder by folder, so the group of the entry before is tried first
    let last: Group | null = null;
    const place = (id: number) => {
      const k = keys[id];
      const cut = k.indexOf("/", from);
      if (cut < 0) {
        if (kinds[id] === NOTE && plainExtension((refs[id] as NoteEntry).relPath)) leaves.push(id);
        else groupOf(k).at.push(id);
        return;
      }
      if (last && cut === last.key.length && k.startsWith(last.key)) last.below.push(id);
      else (last = groupOf(k.slice(0, cut))).below.push(id);
    };
    const groupOf = (key: string): Group => {
      let g = groups.get(key);
      if (!g) groups.set(key, (g = { key, at: [], below: [] }));
      return g;
    };
    if (group) for (const id of group.below) place(id);
    else for (let id = 0; id < keys.length; id++) place(id);
    const nodes: TreeNode[] = [];
    const parents: Sketch[] = [];
    // a lone note meets a group when a folder, a file, another note or sub-pages share its key
    for (const id of leaves) {
      const g = groups.size > 0 ? groups.get(keys[id]) : undefined;
      if (g) {
        g.at.push(id);
        g.at.sort((a, b) => a - b);
      } else {
        // a lone note: its node is whole already
        const key = keys[id];
        const entry = refs[id] as NoteEntry;
        nodes.push({ key, name: lastSegment(key), entry, file: null, date: Math.max(entry.modifiedMs ?? 0, 0), children: NO_CHILDREN });
      }
    }
    for (const g of groups.values()) {
      const s = this.sketch(g);
      nodes.push(s);
      if (s.children.length > 0) parents.push(s);
    }
    if (!owner?.folds) return { nodes, parents, tied: false };
    // a folder taking the note of its own name shows that note's children as its own
    const ownKey = `${owner.key}/${owner.name}`;
    const i = nodes.findIndex((n) => n.key === ownKey);
    if (i < 0) return { nodes, parents, tied: false };
    const own = nodes[i];
    nodes.splice(i, 1);
    const p = parents.indexOf(own as Sketch);
    if (p >= 0) parents.splice(p, 1);
    const moved = this.levelOf(own);
    const names = new Set(nodes.map((n) => n.name));
    const tied = moved.tied || moved.nodes.some((n) => names.has(n.name));
    return { nodes: [...nodes, ...moved.nodes], parents: [...parents, ...moved.parents], tied };
  }

  /**
   * The node of a group as the build leaves it. Folder notes can chain: "A" takes "A/A" when
   * "A/A" ends up with a note, which it may itself take from "A/A/A"; so the entries on that
   * chain of keys are read first, then the chain is folded from its deepest node up.
   */
  private sketch(g: Group): Sketch {
    const { keys, kinds } = this;
    const step = lastSegment(g.key).length + 1;
    const link = `/${lastSegment(g.key)}`;
    const notes: number[] = [-1];
    const files: number[] = [-1];
    const offChain: boolean[] = [false];
    let deepest = 0;
    const at = (depth: number, id: number) => {
      if (kinds[id] === NOTE) notes[depth] = id;
      else if (kinds[id] === FILE) files[depth] = id;
    };
    for (const id of g.at) at(0, id);
    for (const id of g.below) {
      const k = keys[id];
      let pos = g.key.length;
      let depth = 0;
      while (k.startsWith(link, pos) && (k.length === pos + step || k.charCodeAt(pos + step) === 47)) {
        pos += step;
        depth++;
      }
      while (deepest < depth) {
        deepest++;
        notes.push(-1);
        files.push(-1);
        offChain.push(false);
      }
      if (pos === k.length) at(depth, id);
      else offChain[depth] = true;
    }
    let entry: NoteEntry | null = null;
    let hasChildren = false;
    let folds = false;
    let file: FileEntry | null = null;
    for (let d = deepest; d >= 0; d--) {
      const note = notes[d] >= 0 ? (this.refs[notes[d]] as NoteEntry) : null;
      file = note == null && files[d] >= 0 ? (this.refs[files[d]] as FileEntry) : null;
      const below = d < deepest;
      folds = note == null && file == null && below && entry != null;
      hasChildren = folds ? offChain[d] || hasChildren : below || offChain[d];
      entry = note ?? (folds ? entry : null);
    }
    return new Sketch(g.key, entry, file, hasChildren, g, folds, this);
  }

  /** The newest modification time of the entries at and below a group that the build keeps. */
  dateOf(g: Group): number {
    const dead = this.shadowed();
    let d = 0;
    for (const list of [g.at, g.below]) {
      for (const id of list) {
        const r = this.refs[id];
        if (r && !dead[id]) d = Math.max(d, r.modifiedMs ?? 0);
      }
    }
    return d;
  }

  /**
   * The entries the build drops: a note whose key a later note takes (their paths differ only in
   * the case of ".md"), a file whose path is a note's key.
   */
  private shadowed(): Uint8Array {
    if (this.dead) return this.dead;
    const { keys, kinds, refs } = this;
    const dead = new Uint8Array(keys.length);
    const shared = new Set<string>();
    for (let id = 0; id < keys.length; id++) {
      if (kinds[id] === FILE || (kinds[id] === NOTE && !plainExtension((refs[id] as NoteEntry).relPath))) shared.add(keys[id]);
    }
    if (shared.size > 0) {
      const last = new Map<string, number>();
      for (let id = 0; id < keys.length; id++) {
        if (kinds[id] === FOLDER || !shared.has(keys[id])) continue;
        const before = last.get(keys[id]);
        if (before == null) last.set(keys[id], id);
        else if (kinds[before] === NOTE && kinds[id] === FILE) dead[id] = 1;
        else {
          dead[before] = 1;
          last.set(keys[id], id);
        }
      }
    }
    return (this.dead = dead);
  }
}

/** The first `count` nodes of `nodes` in `order` (which has no ties among them). */
export function firstInOrder(nodes: readonly TreeNode[], count: number, order: SiblingOrder): TreeNode[] {
  if (count <= 0) return [];
  const n = nodes.length;
  if (count * 32 >= n) return nodes.slice().sort(order).slice(0, count);
  // the best of a sample spread over the list first: a listing already in some order (newest
  // first, say) would otherwise make nearly every node a new best; then one pass in the list's
  // own order (far quicker to walk than jumping about), each node's group worked out once
  let stride = Math.floor(n / (count * 16)) | 1;
  while (gcd(stride, n) !== 1) stride += 2;
  const sampled = new Uint8Array(n);
  const sample: TreeNode[] = [];
  for (let i = 0, at = 0; i < count * 16; i++, at = (at + stride) % n) {
    sampled[at] = 1;
    sample.push(nodes[at]);
  }
  const best = sample.sort(order).slice(0, count);
  let last = best[count - 1];
  let lastGroup = order.group(last);
  for (let i = 0; i < n; i++) {
    if (sampled[i]) continue;
    const node = nodes[i];
    const g = order.group(node);
    if (g > lastGroup || (g === lastGroup && order.inGroup(node, last) >= 0)) continue;
    let lo = 0;
    let hi = count - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (order(node, best[mid]) < 0) hi = mid;
      else lo = mid + 1;
    }
    best.splice(lo, 0, node);
    best.pop();
    last = best[count - 1];
    lastGroup = order.group(last);
  }
  return best;
}

function gcd(a: number, b: number): number {
  while (b !== 0) [a, b] = [b, a % b];
  return a;
}

/**
 * Lays out the first rows of an outline for one sort; each level's order is picked once for as
 * many rows as asked so far.
 */
export class OutlineRows {
  private readonly picked = new Map<Level, TreeNode[]>();
  constructor(
    private readonly outline: Outline,
    private readonly order: SiblingOrder,
  ) {}

  /** The first `count` rows in display order, or null when a level's order is the build's. */
  rows(expanded: ReadonlySet<string>, count: number): TreeRow[] | null {
    const out: TreeRow[] = [];
    const walk = (level: Level, depth: number): boolean => {
      const want = count - out.length;
      if (want <= 0) return true;
      if (level.tied) return false;
      for (const node of this.first(level, want)) {
        if (out.length >= count) break;
        const open = node.children.length > 0 && expanded.has(node.key);
        out.push({ node, depth, expanded: open });
        if (open && !walk(this.outline.levelOf(node), depth + 1)) return false;
      }
      return true;
    };
    return walk(this.outline.top(), 0) ? out : null;
  }

  /** How many rows the tree shows: each node, and the rows of its children when it is open. */
  count(expanded: ReadonlySet<string>): number {
    const walk = (level: Level): number => {
      let n = level.nodes.length;
      for (const p of level.parents) if (expanded.has(p.key)) n += walk(this.outline.levelOf(p));
      return n;
    };
    return walk(this.outline.top());
  }

  private first(level: Level, want: number): TreeNode[] {
    const known = this.picked.get(level);
    if (known && (known.length >= want || known.length === level.nodes.length)) return known;
    // pick a little more than asked, so that scrolling a few rows does not pick again
    const picked = firstInOrder(level.nodes, Math.max(want, 2 * (known?.length ?? 0), 64), this.order);
    this.picked.set(level, picked);
    return picked;
  }
}
