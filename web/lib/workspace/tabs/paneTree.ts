// The pane tree: a binary tree of splits whose leaves each show one document (or nothing), with
// the focused and the maximized pane. Pure functions; ids are random UUIDs.
import { normalizeRoot } from "@/lib/paths";

import { documentKindOf } from "./docKinds";
import { isPseudoPath, isUnderFolder, restorablePath, sameRef, tabKey, type DocRef, type PathChange, remapRef } from "./docRef";

export type Orient = "row" | "column";

export interface PaneLeaf {
  type: "leaf";
  id: string;
  payload: DocRef | null;
}

export interface PaneSplit {
  type: "split";
  id: string;
  orient: Orient;
  ratio: number;
  a: PaneNode;
  b: PaneNode;
}

export type PaneNode = PaneLeaf | PaneSplit;

export interface PaneState {
  tree: PaneNode;
  focusedId: string;
  maximizedId: string | null;
}

export const MIN_RATIO = 0.12;
export const MAX_RATIO = 0.88;

export function panesKey(mainRoot: string): string {
  return `orvane:panes:${mainRoot}`;
}

const newId = (): string => crypto.randomUUID();

export function newLeaf(payload: DocRef | null = null): PaneLeaf {
  return { type: "leaf", id: newId(), payload };
}

export function singlePane(payload: DocRef | null = null): PaneState {
  const leaf = newLeaf(payload);
  return { tree: leaf, focusedId: leaf.id, maximizedId: null };
}

/** The leaves in order, a before b. */
export function leavesOf(node: PaneNode): PaneLeaf[] {
  return node.type === "leaf" ? [node] : [...leavesOf(node.a), ...leavesOf(node.b)];
}

export function findLeaf(node: PaneNode, id: string): PaneLeaf | null {
  return leavesOf(node).find((l) => l.id === id) ?? null;
}

export function focusedRef(state: PaneState): DocRef | null {
  return findLeaf(state.tree, state.focusedId)?.payload ?? null;
}

export function isSplit(state: PaneState): boolean {
  return state.tree.type === "split";
}

function mapLeaves(node: PaneNode, fn: (leaf: PaneLeaf) => PaneLeaf): PaneNode {
  if (node.type === "leaf") return fn(node);
  const a = mapLeaves(node.a, fn);
  const b = mapLeaves(node.b, fn);
  return a === node.a && b === node.b ? node : { ...node, a, b };
}

/** The tree without the leaves `drop` selects (a sibling takes its parent's place); null when nothing is left. */
function pruneLeaves(node: PaneNode, drop: (leaf: PaneLeaf) => boolean): PaneNode | null {
  if (node.type === "leaf") return drop(node) ? null : node;
  const a = pruneLeaves(node.a, drop);
  const b = pruneLeaves(node.b, drop);
  if (!a) return b;
  if (!b) return a;
  return a === node.a && b === node.b ? node : { ...node, a, b };
}

/** Removes leaves; an emptied tree becomes one new empty leaf with focus; a lost focus goes to the first leaf. */
function removeLeaves(state: PaneState, drop: (leaf: PaneLeaf) => boolean): PaneState {
  if (!leavesOf(state.tree).some(drop)) return state;
  const tree = pruneLeaves(state.tree, drop);
  if (!tree) return singlePane();
  const ids = new Set(leavesOf(tree).map((l) => l.id));
  return {
    tree,
    focusedId: ids.has(state.focusedId) ? state.focusedId : leavesOf(tree)[0].id,
    maximizedId: state.maximizedId && ids.has(state.maximizedId) ? state.maximizedId : null,
  };
}

function setLeaf(state: PaneState, id: string, payload: DocRef | null): PaneState {
  return { ...state, tree: mapLeaves(state.tree, (l) => (l.id === id ? { ...l, payload } : l)) };
}

/** The pane, other than `except`, that already shows `ref` of a one-pane kind. */
function paneShowingOnePane(state: PaneState, ref: DocRef, except: string): PaneLeaf | null {
  if (!documentKindOf(ref.relPath)?.onePane) return null;
  return leavesOf(state.tree).find((l) => l.id !== except && sameRef(l.payload, ref)) ?? null;
}

/** Shows ref in the focused pane; a document of a one-pane kind already shown elsewhere focuses that pane instead. */
export function openInFocused(state: PaneState, ref: DocRef): PaneState {
  const other = paneShowingOnePane(state, ref, state.focusedId);
  if (other) return { ...state, focusedId: other.id };
  return setLeaf(state, state.focusedId, ref);
}

/** Sets one pane's document, under the same one-pane rule. */
export function setPaneRef(state: PaneState, paneId: string, ref: DocRef | null): PaneState {
  if (!findLeaf(state.tree, paneId)) return state;
  const other = ref ? paneShowingOnePane(state, ref, paneId) : null;
  if (other) return { ...state, focusedId: other.id };
  return setLeaf(state, paneId, ref);
}

/** Moves the document of one pane into another; the source pane is left empty. */
export function movePaneRef(state: PaneState, fromId: string, toId: string): PaneState {
  const from = findLeaf(state.tree, fromId);
  if (!from || !findLeaf(state.tree, toId) || fromId === toId) return state;
  const next = setLeaf(setLeaf(state, fromId, null), toId, from.payload);
  return { ...next, focusedId: toId };
}

/** Splits the focused pane: it keeps its document, a new empty pane beside it gets focus. */
export function splitFocused(state: PaneState, orient: Orient): PaneState {
  const fresh = newLeaf();
  let done = false;
  const split = (node: PaneNode): PaneNode => {
    if (node.type === "leaf") {
      if (node.id !== state.focusedId) return node;
      done = true;
      return { type: "split", id: newId(), orient, ratio: 0.5, a: node, b: fresh };
    }
    const a = split(node.a);
    const b = split(node.b);
    return a === node.a && b === node.b ? node : { ...node, a, b };
  };
  const tree = split(state.tree);
  return done ? { tree, focusedId: fresh.id, maximizedId: null } : state;
}

export function closePane(state: PaneState, id: string): PaneState {
  return removeLeaves(state, (l) => l.id === id);
}

export function toggleMaximize(state: PaneState, id: string): PaneState {
  if (!findLeaf(state.tree, id)) return state;
  return { ...state, focusedId: id, maximizedId: state.maximizedId === id ? null : id };
}

export function focusPane(state: PaneState, id: string): PaneState {
  return findLeaf(state.tree, id) && state.focusedId !== id ? { ...state, focusedId: id } : state;
}

export function clampRatio(ratio: number): number {
  if (!Number.isFinite(ratio)) return 0.5;
  return Math.min(MAX_RATIO, Math.max(MIN_RATIO, ratio));
}

export function setSplitRatio(state: PaneState, splitId: string, ratio: number): PaneState {
  const set = (node: PaneNode): PaneNode => {
    if (node.type === "leaf") return node;
    if (node.id === splitId) return { ...node, ratio: clampRatio(ratio) };
    const a = set(node.a);
    const b = set(node.b);
    return a === node.a && b === node.b ? node : { ...node, a, b };
  };
  const tree = set(state.tree);
  return tree === state.tree ? state : { ...state, tree };
}

/** Removes every pane that shows exactly `ref`. */
export function dropRef(state: PaneState, ref: DocRef): PaneState {
  return removeLeaves(state, (l) => sameRef(l.payload, ref));
}

export function renameRef(state: PaneState, from: DocRef, to: DocRef): PaneState {
  const tree = mapLeaves(state.tree, (l) => (sameRef(l.payload, from) ? { ...l, payload: { root: to.root, relPath: to.relPath } } : l));
  return tree === state.tree ? state : { ...state, tree };
}

/** Removes the panes whose document lies under `folder` of `root`. */
export function dropRefsUnder(state: PaneState, root: string, folder: string): PaneState {
  const r = normalizeRoot(root);
  return removeLeaves(state, (l) => l.payload != null && normalizeRoot(l.payload.root) === r && isUnderFolder(l.payload.relPath, folder));
}

/** Applies a rename, move or delete to every pane: moved documents follow, removed ones close their panes. */
export function applyPathChange(state: PaneState, change: PathChange): PaneState {
  const gone = (l: PaneLeaf) => l.payload != null && remapRef(l.payload, change) == null;
  const after = removeLeaves(state, gone);
  const tree = mapLeaves(after.tree, (l) => {
    if (!l.payload) return l;
    const to = remapRef(l.payload, change);
    return to && to !== l.payload ? { ...l, payload: to } : l;
  });
  return tree === after.tree ? after : { ...after, tree };
}

export function resetTo(ref: DocRef | null): PaneState {
  return singlePane(ref);
}

// ---- persistence ----

function readRef(raw: unknown): DocRef | null {
  if (typeof raw !== "object" || raw === null) return null;
  const r = raw as Record<string, unknown>;
  return typeof r.root === "string" && typeof r.relPath === "string" && r.relPath !== "" ? { root: r.root, relPath: r.relPath } : null;
}

function readNode(raw: unknown, ids: Set<string>): PaneNode | null {
  if (typeof raw !== "object" || raw === null) return null;
  const n = raw as Record<string, unknown>;
  const id = typeof n.id === "string" && n.id !== "" && !ids.has(n.id) ? n.id : newId();
  ids.add(id);
  if (n.type === "leaf") return { type: "leaf", id, payload: readRef(n.payload) };
  if (n.type === "split") {
    const a = readNode(n.a, ids);
    const b = readNode(n.b, ids);
    if (!a || !b) return a ?? b;
    const orient: Orient = n.orient === "column" ? "column" : "row";
    return { type: "split", id, orient, ratio: clampRatio(typeof n.ratio === "number" ? n.ratio : 0.5), a, b };
  }
  return null;
}

/**
 * Restores the stored panes. Missing or broken data gives one empty pane; panes of pseudo-documents
 * that may not come back (`restorable`) are removed; a document of a one-pane kind already shown by
 * an earlier pane leaves the later one empty; the focused and maximized ids are kept only when
 * their panes exist.
 */
export function restorePanes(text: string | null, restorable: (relPath: string) => boolean = restorablePath): PaneState {
  let raw: Record<string, unknown> | null = null;
  try {
    raw = text == null ? null : (JSON.parse(text) as Record<string, unknown>);
  } catch {
    raw = null;
  }
  const parsed = raw && typeof raw === "object" ? readNode(raw.tree, new Set()) : null;
  if (!parsed) return singlePane();
  const dead = (l: PaneLeaf) => l.payload != null && isPseudoPath(l.payload.relPath) && !restorable(l.payload.relPath);
  const alive = pruneLeaves(parsed, dead);
  if (!alive) return singlePane();
  const shown = new Set<string>();
  const tree = mapLeaves(alive, (l) => {
    if (!l.payload || !documentKindOf(l.payload.relPath)?.onePane) return l;
    const key = tabKey(l.payload);
    if (shown.has(key)) return { ...l, payload: null };
    shown.add(key);
    return l;
  });
  const ids = new Set(leavesOf(tree).map((l) => l.id));
  const focusedId = typeof raw!.focusedId === "string" && ids.has(raw!.focusedId) ? raw!.focusedId : leavesOf(tree)[0].id;
  const maximizedId = typeof raw!.maximizedId === "string" && ids.has(raw!.maximizedId) ? raw!.maximizedId : null;
  return { tree, focusedId, maximizedId };
}

export function serializePanes(state: PaneState): string {
  return JSON.stringify(state);
}

// ---- layout ----

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PaneLayout {
  cells: Array<{ leaf: PaneLeaf; rect: Rect; hidden: boolean }>;
  dividers: Array<{ splitId: string; orient: Orient; rect: Rect; at: number }>;
  /** The rectangle of each split, in percent of the container. */
  splits: Map<string, Rect>;
}

/** Rectangles in percent of the container; a maximized pane covers it all and hides the rest. */
export function layoutPanes(state: PaneState): PaneLayout {
  const out: PaneLayout = { cells: [], dividers: [], splits: new Map() };
  const full: Rect = { left: 0, top: 0, width: 100, height: 100 };
  const max = state.maximizedId && findLeaf(state.tree, state.maximizedId) ? state.maximizedId : null;
  const walk = (node: PaneNode, r: Rect) => {
    if (node.type === "leaf") {
      out.cells.push({ leaf: node, rect: max ? (node.id === max ? full : r) : r, hidden: max != null && node.id !== max });
      return;
    }
    out.splits.set(node.id, r);
    if (node.orient === "row") {
      const wa = r.width * node.ratio;
      if (!max) out.dividers.push({ splitId: node.id, orient: "row", rect: r, at: r.left + wa });
      walk(node.a, { ...r, width: wa });
      walk(node.b, { ...r, left: r.left + wa, width: r.width - wa });
    } else {
      const ha = r.height * node.ratio;
      if (!max) out.dividers.push({ splitId: node.id, orient: "column", rect: r, at: r.top + ha });
      walk(node.a, { ...r, height: ha });
      walk(node.b, { ...r, top: r.top + ha, height: r.height - ha });
    }
  };
  walk(state.tree, full);
  return out;
}

/** The ratio for a pointer at `pointerPct` (percent of the container along the split's axis). */
export function ratioAt(splitRect: Rect, orient: Orient, pointerPct: number): number {
  const start = orient === "row" ? splitRect.left : splitRect.top;
  const size = orient === "row" ? splitRect.width : splitRect.height;
  return clampRatio(size > 0 ? (pointerPct - start) / size : 0.5);
}
