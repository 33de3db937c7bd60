// The file tree of one workspace folder: built from its note, file and folder listings, sorted at
// every level, and flattened into the rows that are visible.
import { normalizeRelPath, referenceKey } from "@/lib/paths";

import type { FileEntry, NoteEntry } from "../api/types";

export interface TreeNode {
  /** A folder path, a note's relPath without ".md", or a file's relPath. */
  key: string;
  /** The last segment of the key. */
  name: string;
  entry: NoteEntry | null;
  file: FileEntry | null;
  /** The newest modification time of the node and everything below it. */
  date: number;
  children: TreeNode[];
}

export type SortKey = "name" | "date";
export type SortDir = "asc" | "desc";
export interface SortOrder {
  key: SortKey;
  dir: SortDir;
}
export interface TreeSort {
  folders: SortOrder;
  files: SortOrder;
}
export const DEFAULT_ORDER: SortOrder = { key: "name", dir: "asc" };
export const DEFAULT_TREE_SORT: TreeSort = { folders: DEFAULT_ORDER, files: DEFAULT_ORDER };

export function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

export function parentOf(path: string): string {
  const i = path.lastIndexOf("/");
  return i < 0 ? "" : path.slice(0, i);
}

export function noteKey(relPath: string): string {
  return relPath.replace(/\.md$/i, "");
}

export const isPlainFolder = (n: TreeNode): boolean => n.entry == null && n.file == null;
export const isDocument = (n: TreeNode): boolean => n.entry != null || n.file != null;

/** The path a node's document has in the folder ("" for a plain folder). */
export function nodeRelPath(n: TreeNode): string {
  return n.file?.relPath ?? n.entry?.relPath ?? "";
}

/** Builds the tree; answers the top-level nodes, unsorted. */
export function buildTree(notes: readonly NoteEntry[], files: readonly FileEntry[], folders: readonly string[]): TreeNode[] {
  return drain(buildTreeSteps(notes, files, folders));
}

/** Runs a sliced computation to its end. */
export function drain<T>(steps: Iterator<unknown, T>): T {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/** How many entries or nodes a slice of building or sorting handles between two pauses. */
const SLICE_WORK = 2048;

/**
 * The tree's building in slices: pauses (yields) every few thousand entries or nodes and
 * answers the top-level nodes, unsorted, exactly as `buildTree`.
 */
export function* buildTreeSteps(notes: readonly NoteEntry[], files: readonly FileEntry[], folders: readonly string[]): Generator<void, TreeNode[]> {
  const nodes = new Map<string, TreeNode>();
  const roots: TreeNode[] = [];
  const nodeOf = (key: string): TreeNode => {
    let n = nodes.get(key);
    if (n) return n;
    n = { key, name: lastSegment(key), entry: null, file: null, date: 0, children: [] };
    nodes.set(key, n);
    const parent = parentOf(key);
    if (parent === "") roots.push(n);
    else nodeOf(parent).children.push(n);
    return n;
  };
  let work = 0;
  for (const f of folders) {
    const key = f.replace(/\/+$/, "");
    if (key !== "") nodeOf(key);
    if (++work % SLICE_WORK === 0) yield;
  }
  for (const note of notes) {
    nodeOf(noteKey(note.relPath)).entry = note;
    if (++work % SLICE_WORK === 0) yield;
  }
  for (const file of files) {
    // a file's key can meet a note's key only when the note's name ends in the file's extension
    const n = nodeOf(file.relPath);
    if (n.entry == null) n.file = file;
    if (++work % SLICE_WORK === 0) yield;
  }
  // bottom-up, children before their parent: folder notes (a plain folder holding a note of its
  // own name takes that note), then the node's date
  const finish = (n: TreeNode): void => {
    if (isPlainFolder(n)) {
      const i = n.children.findIndex((c) => c.entry != null && c.name === n.name);
      if (i >= 0) {
        const own = n.children[i];
        n.entry = own.entry;
        n.children.splice(i, 1, ...own.children);
      }
    }
    let d = Math.max(n.entry?.modifiedMs ?? 0, n.file?.modifiedMs ?? 0);
    for (const c of n.children) d = Math.max(d, c.date);
    n.date = d;
  };
  const stack: TreeNode[] = [];
  const next: number[] = [];
  for (const r of roots) {
    stack.push(r);
    next.push(0);
    while (stack.length > 0) {
      const top = stack.length - 1;
      const n = stack[top];
      const i = next[top];
      if (i < n.children.length) {
        next[top] = i + 1;
        stack.push(n.children[i]);
        next.push(0);
        continue;
      }
      stack.pop();
      next.pop();
      finish(n);
      if (++work % SLICE_WORK === 0) yield;
    }
  }
  return roots;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function compareNames(a: string, b: string): number {
  return collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}

function comparator(order: SortOrder): (a: TreeNode, b: TreeNode) => number {
  const sign = order.dir === "desc" ? -1 : 1;
  if (order.key === "date") return (a, b) => sign * (a.date - b.date) || compareNames(a.name, b.name);
  return (a, b) => sign * compareNames(a.name, b.name);
}

/** The pin key of a node: a folder's key followed by "/", a document's relPath. */
export function pinKeyOf(n: TreeNode): string {
  return isPlainFolder(n) ? `${n.key}/` : nodeRelPath(n);
}

/** The order of the nodes of one level, with its two parts. */
export interface SiblingOrder {
  (a: TreeNode, b: TreeNode): number;
  /** The node's group: pinned plain folders, pinned documents, plain folders, documents. */
  group(n: TreeNode): number;
  /** The order within one group. */
  inGroup(a: TreeNode, b: TreeNode): number;
}

/**
 * The order of the nodes of one level: pinned plain folders, pinned documents, plain folders,
 * documents; plain folders by the folder order, the others by the file order.
 */
export function siblingOrder(sort: TreeSort, isPinned: (n: TreeNode) => boolean = () => false): SiblingOrder {
  const byFolder = comparator(sort.folders);
  const byFile = comparator(sort.files);
  const group = (n: TreeNode) => (isPinned(n) ? 0 : 2) + (isPlainFolder(n) ? 0 : 1);
  const inGroup = (a: TreeNode, b: TreeNode) => (isPlainFolder(a) ? byFolder(a, b) : byFile(a, b));
  return Object.assign((a: TreeNode, b: TreeNode) => group(a) - group(b) || inGroup(a, b), { group, inGroup });
}

/** Sorts every level in place by `siblingOrder`. */
export function sortTree(nodes: TreeNode[], sort: TreeSort, isPinned: (n: TreeNode) => boolean = () => false): TreeNode[] {
  const order = siblingOrder(sort, isPinned);
  const walk = (list: TreeNode[]) => {
    list.sort(order);
    for (const n of list) if (n.children.length > 0) walk(n.children);
  };
  walk(nodes);
  return nodes;
}

/** Levels longer than this are sorted in slices (runs sorted apart, then merged). */
const RUN = 512;

/**
 * `sortTree` in slices: pauses (yields) every few thousand nodes or comparisons. A long level is
 * sorted in a copy (runs, then stable merges) and written back at once, so that between two
 * slices every level is either in its built order or sorted.
 */
export function* sortTreeSteps(nodes: TreeNode[], sort: TreeSort, isPinned: (n: TreeNode) => boolean = () => false): Generator<void, TreeNode[]> {
  const order = siblingOrder(sort, isPinned);
  const levels: TreeNode[][] = [nodes];
  let work = 0;
  while (levels.length > 0) {
    const list = levels.pop()!;
    if (list.length > RUN) yield* mergeSortSteps(list, order);
    else list.sort(order);
    for (const n of list) if (n.children.length > 0) levels.push(n.children);
    work += list.length;
    if (work > SLICE_WORK) {
      work = 0;
      yield;
    }
  }
  return nodes;
}

/** A stable sort of `list` in place, in slices; the same order as `list.sort(order)`. */
function* mergeSortSteps<T>(list: T[], order: (a: T, b: T) => number): Generator<void, void> {
  let src = list.slice();
  for (let a = 0; a < src.length; a += RUN) {
    const run = src.slice(a, a + RUN).sort(order);
    for (let i = 0; i < run.length; i++) src[a + i] = run[i];
    yield;
  }
  let dst = new Array<T>(src.length);
  let work = 0;
  for (let width = RUN; width < src.length; width *= 2) {
    for (let lo = 0; lo < src.length; lo += 2 * width) {
      const mid = Math.min(lo + width, src.length);
      const hi = Math.min(lo + 2 * width, src.length);
      let i = lo;
      let j = mid;
      let k = lo;
      while (i < mid && j < hi) {
        dst[k++] = order(src[j], src[i]) < 0 ? src[j++] : src[i++];
        if (++work % SLICE_WORK === 0) yield;
      }
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    [src, dst] = [dst, src];
  }
  for (let i = 0; i < src.length; i++) list[i] = src[i];
}

/** A tree pin test over stored pins of `root`. */
export function pinTest(root: string, pins: ReadonlyArray<{ root: string; relPath: string }>): (n: TreeNode) => boolean {
  const keys = new Set(pins.map((p) => referenceKey(p.root, p.relPath)));
  if (keys.size === 0) return () => false;
  return (n) => keys.has(referenceKey(root, pinKeyOf(n)));
}

export interface TreeRow {
  node: TreeNode;
  depth: number;
  expanded: boolean;
}

/** The rows in display order, descending only into expanded nodes. */
export function visibleRows(nodes: readonly TreeNode[], expanded: ReadonlySet<string>): TreeRow[] {
  const out: TreeRow[] = [];
  const walk = (list: readonly TreeNode[], depth: number) => {
    for (const node of list) {
      const open = node.children.length > 0 && expanded.has(node.key);
      out.push({ node, depth, expanded: open });
      if (open) walk(node.children, depth + 1);
    }
  };
  walk(nodes, 0);
  return out;
}

/** The keys of every ancestor of `key` (outermost first). */
export function ancestorKeys(key: string): string[] {
  const parts = key.split("/");
  const out: string[] = [];
  for (let i = 1; i < parts.length; i++) out.push(parts.slice(0, i).join("/"));
  return out;
}

/**
 * Finds the node of a document relPath, or of a folder key. `childrenOf` answers a node's
 * children (its `children` unless the tree is only outlined).
 */
export function findNode(
  nodes: readonly TreeNode[],
  relPathOrKey: string,
  folder = false,
  childrenOf: (n: TreeNode) => readonly TreeNode[] = (n) => n.children,
): TreeNode | null {
  const target = normalizeRelPath(relPathOrKey).replace(/\/+$/, "");
  const walk = (list: readonly TreeNode[]): TreeNode | null => {
    for (const n of list) {
      if (folder ? n.key === target && n.file == null : isDocument(n) && normalizeRelPath(nodeRelPath(n)) === target) return n;
      if (target.startsWith(`${n.key}/`)) {
        const hit = walk(childrenOf(n));
        if (hit) return hit;
      }
    }
    return null;
  };
  return walk(nodes);
}

/** Every document below and including the node. */
export function documentsUnder(n: TreeNode): TreeNode[] {
  const out: TreeNode[] = [];
  const walk = (m: TreeNode) => {
    if (isDocument(m)) out.push(m);
    m.children.forEach(walk);
  };
  walk(n);
  return out;
}
