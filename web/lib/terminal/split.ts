// The split layout of a terminal tab: a binary tree of panes, its percentage layout, the store
// that remembers it per root session path ("orvane:terminal-layouts:v1"), the marks that decide
// what a tab's unmount ends, and the ending of a tab's sessions.
import { writeTolerant } from "@/lib/client";

import { sessionIdOfPath } from "./paths";

export const LAYOUTS_KEY = "orvane:terminal-layouts:v1";
export const MIN_RATIO = 0.12;
export const MAX_RATIO = 0.88;

export type SplitOrient = "row" | "column";
export interface SplitLeaf {
  type: "leaf";
  id: string;
  path: string;
  cwd?: string;
}
export interface SplitNode {
  type: "split";
  id: string;
  orient: SplitOrient;
  ratio: number;
  a: SplitTree;
  b: SplitTree;
}
export type SplitTree = SplitLeaf | SplitNode;
export interface SplitLayout {
  tree: SplitTree;
  focusedId: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function isValidTree(v: unknown): v is SplitTree {
  if (!isObject(v)) return false;
  if (v.type === "leaf") return typeof v.id === "string" && typeof v.path === "string" && (v.cwd === undefined || typeof v.cwd === "string");
  return (
    v.type === "split" &&
    typeof v.id === "string" &&
    (v.orient === "row" || v.orient === "column") &&
    typeof v.ratio === "number" &&
    Number.isFinite(v.ratio) &&
    isValidTree(v.a) &&
    isValidTree(v.b)
  );
}

export function leaves(tree: SplitTree): SplitLeaf[] {
  return tree.type === "leaf" ? [tree] : [...leaves(tree.a), ...leaves(tree.b)];
}

export const clampRatio = (r: number) => Math.min(MAX_RATIO, Math.max(MIN_RATIO, Number.isFinite(r) ? r : 0.5));

/** Replaces the leaf `targetId` by a split of it and `leaf` (the new one second). */
export function splitLeaf(tree: SplitTree, targetId: string, leaf: SplitLeaf, orient: SplitOrient, splitId: string): SplitTree {
  if (tree.type === "leaf") return tree.id === targetId ? { type: "split", id: splitId, orient, ratio: 0.5, a: tree, b: leaf } : tree;
  const a = splitLeaf(tree.a, targetId, leaf, orient, splitId);
  const b = a === tree.a ? splitLeaf(tree.b, targetId, leaf, orient, splitId) : tree.b;
  return a === tree.a && b === tree.b ? tree : { ...tree, a, b };
}

/** Drops the leaf `id`, its sibling taking the parent's place; null when the tree is left empty. */
export function removeLeaf(tree: SplitTree, id: string): SplitTree | null {
  if (tree.type === "leaf") return tree.id === id ? null : tree;
  const a = removeLeaf(tree.a, id);
  const b = removeLeaf(tree.b, id);
  if (!a) return b;
  if (!b) return a;
  return a === tree.a && b === tree.b ? tree : { ...tree, a, b };
}

export function setRatio(tree: SplitTree, splitId: string, ratio: number): SplitTree {
  if (tree.type === "leaf") return tree;
  if (tree.id === splitId) return { ...tree, ratio: clampRatio(ratio) };
  const a = setRatio(tree.a, splitId, ratio);
  const b = setRatio(tree.b, splitId, ratio);
  return a === tree.a && b === tree.b ? tree : { ...tree, a, b };
}

/** A box in percent of the view. */
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}
export interface LaidOut {
  cells: Array<{ leaf: SplitLeaf; box: Box }>;
  /** One per split: the split's own box and where its boundary lies. */
  dividers: Array<{ id: string; orient: SplitOrient; box: Box; at: number }>;
}

/** Divides a 100 × 100 percent box: a row gives `a` the left share `ratio`, a column the top share. */
export function layoutTree(
  tree: SplitTree,
  box: Box = { left: 0, top: 0, width: 100, height: 100 },
  out: LaidOut = { cells: [], dividers: [] },
): LaidOut {
  if (tree.type === "leaf") {
    out.cells.push({ leaf: tree, box });
    return out;
  }
  const r = tree.ratio;
  if (tree.orient === "row") {
    const w = box.width * r;
    layoutTree(tree.a, { ...box, width: w }, out);
    layoutTree(tree.b, { ...box, left: box.left + w, width: box.width - w }, out);
    out.dividers.push({ id: tree.id, orient: "row", box, at: box.left + w });
  } else {
    const h = box.height * r;
    layoutTree(tree.a, { ...box, height: h }, out);
    layoutTree(tree.b, { ...box, top: box.top + h, height: box.height - h }, out);
    out.dividers.push({ id: tree.id, orient: "column", box, at: box.top + h });
  }
  return out;
}

/** Keeps the pairs with a string key, a string `focusedId` and a valid tree. */
export function loadLayouts(raw: unknown): Map<string, SplitLayout> {
  const out = new Map<string, SplitLayout>();
  if (!Array.isArray(raw)) return out;
  for (const pair of raw) {
    if (!Array.isArray(pair) || typeof pair[0] !== "string" || !isObject(pair[1])) continue;
    const { tree, focusedId } = pair[1];
    if (typeof focusedId === "string" && isValidTree(tree)) out.set(pair[0], { tree, focusedId });
  }
  return out;
}

export interface LayoutStore {
  get(rootPath: string): SplitLayout | undefined;
  set(rootPath: string, layout: SplitLayout): void;
  delete(rootPath: string): void;
}

export function createLayoutStore(storage: () => Storage | null = () => (typeof localStorage === "undefined" ? null : localStorage)): LayoutStore {
  let cache: Map<string, SplitLayout> | null = null;
  const all = () => {
    if (cache) return cache;
    try {
      const text = storage()?.getItem(LAYOUTS_KEY);
      cache = loadLayouts(text ? JSON.parse(text) : []);
    } catch {
      cache = new Map();
    }
    return cache;
  };
  const save = () => {
    const s = storage();
    if (s) writeTolerant(LAYOUTS_KEY, JSON.stringify([...all()]), s);
  };
  return {
    get: (p) => all().get(p),
    set(p, layout) {
      all().set(p, layout);
      save();
    },
    delete(p) {
      if (all().delete(p)) save();
    },
  };
}

export const terminalLayouts: LayoutStore = createLayoutStore();

/** What the split view's unmount does: "closing" ends every session, "moved" all but the root one. */
export type TabMark = "closing" | "moved";
const marks = new Map<string, TabMark>();
export const tabMarks = {
  get: (rootPath: string) => marks.get(rootPath),
  set: (rootPath: string, mark: TabMark) => void marks.set(rootPath, mark),
  clear: (rootPath: string) => void marks.delete(rootPath),
};

export interface EndDeps {
  close(id: string): Promise<void>;
  forget(id: string): void;
  layouts: LayoutStore;
}

/** Ends a tab's sessions: every leaf of its layout (or the root alone), except the root when kept. */
export function endTabSessions(rootPath: string, keepRoot: boolean, deps: EndDeps): void {
  const rootId = sessionIdOfPath(rootPath);
  const layout = deps.layouts.get(rootPath);
  const ids = layout ? leaves(layout.tree).map((l) => l.id) : [rootId];
  for (const id of ids) {
    if (!id || (keepRoot && id === rootId)) continue;
    void deps.close(id).catch(() => {});
    deps.forget(id);
  }
  deps.layouts.delete(rootPath);
}

/** The split keys: side by side and stacked. Ctrl+D alone stays the shell's end of input. */
export const SPLIT_KEYS: ReadonlyArray<{ orient: SplitOrient; apple: boolean; ctrl: boolean; meta: boolean; alt: boolean; shift: boolean }> = [
  { orient: "row", apple: false, ctrl: true, meta: false, alt: false, shift: true },
  { orient: "column", apple: false, ctrl: true, meta: false, alt: true, shift: true },
  { orient: "row", apple: true, ctrl: false, meta: true, alt: false, shift: false },
  { orient: "column", apple: true, ctrl: false, meta: true, alt: false, shift: true },
];

type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

export function splitKeyOrient(e: KeyLike, apple: boolean): SplitOrient | null {
  if (e.code !== "KeyD" && e.key.toLowerCase() !== "d") return null;
  const k = SPLIT_KEYS.find((s) => s.apple === apple && s.ctrl === e.ctrlKey && s.meta === e.metaKey && s.alt === e.altKey && s.shift === e.shiftKey);
  return k?.orient ?? null;
}
