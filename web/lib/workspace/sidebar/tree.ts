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
  for (const f of folders) {
    const key = f.replace(/\/+$/, "");
    if (key !== "") nodeOf(key);
  }
  for (const note of notes) nodeOf(noteKey(note.relPath)).entry = note;
  for (const file of files) {
    // a file's key can meet a note's key only when the note's name ends in the file's extension
    const n = nodeOf(file.relPath);
    if (n.entry == null) n.file = file;
  }
  // folder notes: a plain folder holding a note of its own name takes that note
  const fold = (n: TreeNode): void => {
    for (const c of n.children) fold(c);
    if (!isPlainFolder(n)) return;
    const i = n.children.findIndex((c) => c.entry != null && c.name === n.name);
    if (i < 0) return;
    const own = n.children[i];
    n.entry = own.entry;
    n.children.splice(i, 1, ...own.children);
  };
  for (const r of roots) fold(r);
  const date = (n: TreeNode): number => {
    let d = Math.max(n.entry?.modifiedMs ?? 0, n.file?.modifiedMs ?? 0);
    for (const c of n.children) d = Math.max(d, date(c));
    n.date = d;
    return d;
  };
  for (const r of roots) date(r);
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

/**
 * Sorts every level in place: pinned plain folders, pinned documents, plain folders, documents;
 * plain folders by the folder order, the others by the file order.
 */
export function sortTree(nodes: TreeNode[], sort: TreeSort, isPinned: (n: TreeNode) => boolean = () => false): TreeNode[] {
  const byFolder = comparator(sort.folders);
  const byFile = comparator(sort.files);
  const group = (n: TreeNode) => (isPinned(n) ? 0 : 2) + (isPlainFolder(n) ? 0 : 1);
  const walk = (list: TreeNode[]) => {
    list.sort((a, b) => group(a) - group(b) || (isPlainFolder(a) ? byFolder(a, b) : byFile(a, b)));
    for (const n of list) if (n.children.length > 0) walk(n.children);
  };
  walk(nodes);
  return nodes;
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

/** Finds the node of a document relPath, or of a folder key. */
export function findNode(nodes: readonly TreeNode[], relPathOrKey: string, folder = false): TreeNode | null {
  const target = normalizeRelPath(relPathOrKey).replace(/\/+$/, "");
  const walk = (list: readonly TreeNode[]): TreeNode | null => {
    for (const n of list) {
      if (folder ? n.key === target && n.file == null : isDocument(n) && normalizeRelPath(nodeRelPath(n)) === target) return n;
      if (target.startsWith(`${n.key}/`)) {
        const hit = walk(n.children);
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
