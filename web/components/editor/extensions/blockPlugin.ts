// A decorations-only plugin over the text blocks of the document, kept up to date block by block:
// a change redraws the blocks it touched (and those the selection left or entered, for what
// depends on it), not the whole note. What a block holds is read once per block node (nodes that
// did not change are the same objects), and the whole document is drawn again only when a change
// alters what other blocks' decorations depend on (a name counted across the note, the first of
// two identical addresses). A long note is first drawn just after it is shown, so that its first
// paint does not wait for its decorations, and then a part at a time from the top, one task per
// part, so that no single task holds the page while the whole note is drawn.
import type { Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, Plugin, type PluginKey, type PluginSpec, type Transaction } from "@tiptap/pm/state";
import { type Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";

/** The part of the document whose blocks depend on the selection, with a key telling when it changed. */
export interface Focus {
  from: number;
  to: number;
  key: string;
}

export interface BlockDraw<Item> {
  node: PMNode;
  pos: number;
  items: Item[];
  /** Per item: how many items of the same identity come before it in the document. */
  ordinals: number[];
  state: EditorState;
}

export interface BlockPass<Item> {
  key: PluginKey;
  /** What one text block holds (offsets into its content); called once per block node. */
  scan(node: PMNode): Item[];
  /** An item's identity across the document ("" for none): ordinals count earlier items of the same one. */
  identity?(item: Item): string;
  decorate(block: BlockDraw<Item>): Decoration[];
  /** The selection-dependent part of the document; blocks in it are redrawn when it changes. */
  focus?(state: EditorState, itemsOf: (node: PMNode) => Item[]): Focus | null;
  props?: PluginSpec<PassState>["props"];
}

export interface PassState {
  set: DecorationSet;
  focus: Focus | null;
  /** A long note's first drawing waits until the note is shown, then goes a part at a time. */
  pending?: boolean;
  /** While a long note is drawn a part at a time: where the next part starts, and the identities counted before it. */
  partial?: { next: number; seen: Map<string, number> };
}

/** Beyond this many changed blocks, the document is simply drawn again. */
const MANY = 300;

/** A document longer than this (in positions) is first drawn once it has been shown. */
export const LONG_NOTE = 20_000;

/** The transaction's meta value that draws the next part of a waiting document. */
const DRAW = "draw";

/** How many text blocks a part of a long note's first drawing holds. */
export const PART_BLOCKS = 60;

interface Block {
  node: PMNode;
  pos: number;
}

function textblocksIn(doc: PMNode, ranges: Array<[number, number]>, out: Map<number, PMNode>): void {
  const size = doc.content.size;
  for (const [a, b] of ranges) {
    const from = Math.max(0, Math.min(a, b) - 1);
    const to = Math.min(size, Math.max(a, b) + 1);
    doc.nodesBetween(from, to, (node, pos) => {
      if (!node.isTextblock) return true;
      out.set(pos, node);
      return false;
    });
  }
}

/** The ranges a transaction changed, in the document before it and in the one after it. */
function changedRanges(tr: Transaction): { before: Array<[number, number]>; after: Array<[number, number]> } {
  const before: Array<[number, number]> = [];
  const after: Array<[number, number]> = [];
  const maps = tr.mapping.maps;
  maps.forEach((map, i) => {
    const back = i > 0 ? tr.mapping.slice(0, i).invert() : null;
    const forward = tr.mapping.slice(i + 1);
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      before.push(back ? [back.map(oldStart, -1), back.map(oldEnd, 1)] : [oldStart, oldEnd]);
      after.push([forward.map(newStart, -1), forward.map(newEnd, 1)]);
    });
  });
  return { before, after };
}

interface DrawQueue {
  keys: Set<PluginKey>;
  frame?: number;
  timer?: ReturnType<typeof setTimeout>;
}

// The passes waiting to draw a long note, per view: all of them draw in one transaction, so the
// note is redrawn once, not once per pass.
const queues = new WeakMap<EditorView, DrawQueue>();

function drawQueued(view: EditorView, queue: DrawQueue): void {
  queue.timer = undefined;
  queues.delete(view);
  if (view.isDestroyed) return;
  const tr = view.state.tr.setMeta("addToHistory", false);
  let any = false;
  for (const key of queue.keys) {
    if (!(key.getState(view.state) as PassState | undefined)?.pending) continue;
    tr.setMeta(key, DRAW);
    any = true;
  }
  if (any) view.dispatch(tr);
}

/** Queues the pass of `key` to draw in `view`; a new queue is started by `start`, which sets its frame or timer. */
function queueDraw(view: EditorView, key: PluginKey, start: (queue: DrawQueue) => void): void {
  let queue = queues.get(view);
  if (!queue) {
    queue = { keys: new Set() };
    queues.set(view, queue);
    start(queue);
  }
  queue.keys.add(key);
}

/** Draws the next part of the passes still drawing `view` in the next task. */
function drawNextPart(view: EditorView, key: PluginKey): void {
  queueDraw(view, key, (q) => (q.timer = setTimeout(() => drawQueued(view, q), 0)));
}

/** Draws the pass of `key` in `view` after the next paint: a frame's callback runs before it, a task queued from there after it. */
function drawSoon(view: EditorView, key: PluginKey): void {
  queueDraw(view, key, (q) => {
    if (typeof requestAnimationFrame === "function")
      q.frame = requestAnimationFrame(() => {
        q.frame = undefined;
        q.timer = setTimeout(() => drawQueued(view, q), 0);
      });
    else q.timer = setTimeout(() => drawQueued(view, q), 0);
  });
}

function cancelDraw(view: EditorView, key: PluginKey): void {
  const queue = queues.get(view);
  if (!queue) return;
  queue.keys.delete(key);
  if (queue.keys.size > 0) return;
  if (queue.frame !== undefined) cancelAnimationFrame(queue.frame);
  if (queue.timer !== undefined) clearTimeout(queue.timer);
  queues.delete(view);
}

export function blockPlugin<Item>(pass: BlockPass<Item>): Plugin<PassState> {
  const scanned = new WeakMap<PMNode, Item[]>();
  const itemsOf = (node: PMNode): Item[] => {
    let items = scanned.get(node);
    if (!items) {
      items = pass.scan(node);
      scanned.set(node, items);
    }
    return items;
  };
  const identity = pass.identity;
  // the ordinals each block node was last drawn with
  const drawnWith = new WeakMap<PMNode, number[]>();
  const idsOf = (node: PMNode) =>
    identity
      ? itemsOf(node)
          .map(identity)
          .filter((id) => id !== "")
      : [];

  const draw = (state: EditorState, block: Block, seen: Map<string, number> | number[]): Decoration[] => {
    const items = itemsOf(block.node);
    if (items.length === 0) return [];
    const ordinals = Array.isArray(seen)
      ? seen
      : items.map((item) => {
          const id = identity?.(item) ?? "";
          if (id === "") return 0;
          const n = seen.get(id) ?? 0;
          seen.set(id, n + 1);
          return n;
        });
    if (identity) drawnWith.set(block.node, ordinals);
    return pass.decorate({ node: block.node, pos: block.pos, items, ordinals, state });
  };

  /** The next part of a long note's first drawing: up to PART_BLOCKS text blocks from where the last part ended. */
  const drawPart = (state: EditorState, prev: PassState, focus: Focus | null): PassState => {
    const start = prev.partial?.next ?? 0;
    const seen = new Map<string, number>(prev.partial?.seen ?? []);
    const decorations: Decoration[] = [];
    const size = state.doc.content.size;
    let count = 0;
    let next = size;
    state.doc.nodesBetween(start, size, (node, pos) => {
      if (count >= PART_BLOCKS) {
        if (next === size) next = pos;
        return false;
      }
      if (pos < start) return true;
      if (!node.isTextblock) return true;
      decorations.push(...draw(state, { node, pos }, seen));
      count++;
      return false;
    });
    const set = decorations.length ? (prev.partial ? prev.set.add(state.doc, decorations) : DecorationSet.create(state.doc, decorations)) : prev.set;
    if (next >= size) return { set, focus };
    return { set, focus, pending: true, partial: { next, seen } };
  };

  const drawAll = (state: EditorState): DecorationSet => {
    const decorations: Decoration[] = [];
    const seen = new Map<string, number>();
    state.doc.descendants((node, pos) => {
      if (!node.isTextblock) return true;
      decorations.push(...draw(state, { node, pos }, seen));
      return false;
    });
    return DecorationSet.create(state.doc, decorations);
  };

  /** The identities counted before `pos`. */
  const seenBefore = (doc: PMNode, pos: number): Map<string, number> => {
    const seen = new Map<string, number>();
    if (!identity || pos <= 0) return seen;
    doc.nodesBetween(0, pos, (node, at) => {
      if (!node.isTextblock) return true;
      if (at < pos) for (const id of idsOf(node)) seen.set(id, (seen.get(id) ?? 0) + 1);
      return false;
    });
    return seen;
  };

  const idList = (blocks: Map<number, PMNode>) =>
    [...blocks.entries()]
      .sort((a, b) => a[0] - b[0])
      .flatMap(([, n]) => idsOf(n))
      .join("\u0000");

  return new Plugin<PassState>({
    key: pass.key,
    state: {
      init: (_config, state) => {
        const focus = pass.focus?.(state, itemsOf) ?? null;
        // The first paint of a long note does not wait for its decorations (the view draws them next).
        if (state.doc.content.size > LONG_NOTE) return { set: DecorationSet.empty, focus, pending: true };
        return { set: drawAll(state), focus };
      },
      apply(tr, prev, oldState, state) {
        const focus = pass.focus?.(state, itemsOf) ?? null;
        if (prev.pending) {
          if (tr.getMeta(pass.key) === DRAW && !tr.docChanged) return drawPart(state, prev, focus);
          // an edit or a moved selection while the first drawing is under way draws the rest at once
          if (prev.partial && (tr.docChanged || (focus?.key ?? null) !== (prev.focus?.key ?? null))) return { set: drawAll(state), focus };
          return { ...prev, focus };
        }
        const focusMoved = (focus?.key ?? null) !== (prev.focus?.key ?? null);
        if (!tr.docChanged && !focusMoved) return prev;
        const dirty = new Map<number, PMNode>();
        let set = prev.set;
        // with at most one block changed and the identities in it as they were, that block keeps the
        // ordinals it was drawn with, as does every block that did not change
        let changedFrom: { pos: number; before: PMNode } | null = null;
        const ranges: Array<[number, number]> = [];
        if (tr.docChanged) {
          set = set.map(tr.mapping, tr.doc);
          const changed = changedRanges(tr);
          if (identity) {
            const before = new Map<number, PMNode>();
            textblocksIn(oldState.doc, changed.before, before);
            const after = new Map<number, PMNode>();
            textblocksIn(state.doc, changed.after, after);
            if (before.size > MANY || after.size > MANY || idList(before) !== idList(after)) {
              return { set: drawAll(state), focus };
            }
            if (before.size === 1 && after.size === 1) changedFrom = { pos: [...after.keys()][0], before: [...before.values()][0] };
          }
          ranges.push(...changed.after);
        }
        if (focusMoved || tr.docChanged) {
          if (prev.focus) ranges.push([tr.mapping.map(prev.focus.from, -1), tr.mapping.map(prev.focus.to, 1)]);
          if (focus) ranges.push([focus.from, focus.to]);
        }
        textblocksIn(state.doc, ranges, dirty);
        if (dirty.size > MANY) return { set: drawAll(state), focus };
        const blocks = [...dirty.entries()].sort((a, b) => a[0] - b[0]);
        for (const [pos, node] of blocks) {
          const old = set.find(pos, pos + node.nodeSize);
          if (old.length) set = set.remove(old);
          if (itemsOf(node).length === 0) continue;
          let seen: Map<string, number> | number[] = new Map<string, number>();
          if (identity && idsOf(node).length > 0) {
            const drawn = drawnWith.get(node) ?? (changedFrom?.pos === pos ? drawnWith.get(changedFrom.before) : undefined);
            seen = drawn && drawn.length === itemsOf(node).length ? drawn : seenBefore(state.doc, pos);
          }
          const decorations = draw(state, { node, pos }, seen);
          if (decorations.length) set = set.add(state.doc, decorations);
        }
        return { set, focus };
      },
    },
    view(view) {
      const schedule = (state: EditorState) => {
        const st = pass.key.getState(state) as PassState | undefined;
        if (!st?.pending) return;
        if (st.partial) drawNextPart(view, pass.key);
        else drawSoon(view, pass.key);
      };
      schedule(view.state);
      return {
        update: (v) => schedule(v.state),
        destroy: () => cancelDraw(view, pass.key),
      };
    },
    props: {
      decorations(state) {
        return this.getState(state)?.set;
      },
      ...pass.props,
    },
  });
}
