// Blocks drawn light until they come near the view. Showing a long note builds the editing view of
// every block (four or five elements and as many view records each) before its first screen is
// painted; most of them are far out of view. The top-level blocks past the first screens of a note
// that opens are drawn instead as their wrapper holding their text, not editable (the caret cannot
// enter it, so nothing typed can get lost there), and drawn fully as soon as they come near the
// view (on scrolling), when the caret goes into one, when one changes, and otherwise a batch at a
// time while the page is idle after the first screen is painted, until none is left. Find in the
// page reads their text meanwhile; copying, saving and printing read the document, not the view.
import { createExtension } from "@blocknote/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";

/** As much of a block node as is drawn of it while it is light. */
interface BlockNode {
  readonly nodeSize: number;
  readonly childCount: number;
  readonly attrs: Record<string, unknown>;
  readonly content: { readonly size: number };
  readonly type: { readonly name: string };
  readonly textContent: string;
  readonly isText?: boolean;
  readonly text?: string;
  child(index: number): BlockNode;
  textBetween(from: number, to: number, blockSeparator?: string, leafText?: string): string;
}

interface DocLike {
  readonly firstChild: { readonly childCount: number; child(index: number): BlockNode; readonly type: { readonly name: string } } | null;
}

interface ViewDescLike {
  readonly node: BlockNode;
  markDamage?: (damage: number) => void;
}

// The view's mark for a view record whose element is to be made anew.
const DAMAGE_STRUCTURE = 4;

// The block nodes to draw light when their view is made.
const lightNodes = new WeakSet<object>();
// The light views drawn in each editor's view, in the order they were made.
const lightViews = new WeakMap<object, Set<HTMLElement>>();

/** Notes with fewer top-level blocks than this are drawn fully at once. */
export const LIGHT_MIN_BLOCKS = 400;
/** How many screens of blocks (by their guessed heights, and at least FIRST_BLOCKS) are drawn fully when a note opens. */
const FIRST_SCREENS = 3;
const FIRST_BLOCKS = 30;
/** The blocks drawn fully in one batch while the page is idle. */
const IDLE_BATCH = 200;
/** How far (in screens) above and below the view a light block is drawn fully. */
const NEAR_SCREENS = 1;

const EM_PX = 16;

/**
 * Marks the top-level blocks of `doc` past its first `screens` screens (`screenPx` high each, by
 * the blocks' heights guessed in em by `heightEm`) to be drawn light; answers how many. Nothing is
 * marked in a note of fewer than LIGHT_MIN_BLOCKS blocks.
 */
export function markLightBlocks(doc: DocLike, screenPx: number, heightEm: (block: never) => number, screens = FIRST_SCREENS): number {
  const group = doc.firstChild;
  if (!group || group.type.name !== "blockGroup" || group.childCount < LIGHT_MIN_BLOCKS) return 0;
  const budget = Math.max(1, screenPx) * screens;
  let px = 0;
  let marked = 0;
  for (let i = 0; i < group.childCount; i++) {
    const block = group.child(i);
    if (px > budget && i >= FIRST_BLOCKS) {
      lightNodes.add(block);
      marked++;
    } else px += heightEm(block as never) * EM_PX;
  }
  return marked;
}

/** The text a light block shows: its blocks' texts a line each (a raw block's source). */
export function lightText(node: BlockNode): string {
  const lines: string[] = [];
  const walk = (n: BlockNode) => {
    for (let i = 0; i < n.childCount; i++) {
      const c = n.child(i);
      if (c.type.name === "blockGroup" || c.type.name === "blockContainer") walk(c);
      else if (typeof c.attrs.source === "string" && c.content.size === 0) lines.push(c.attrs.source);
      else lines.push(c.textBetween(0, c.content.size, "\n", " "));
    }
  };
  walk(node);
  return lines.join("\n");
}

type ViewMaker = (node: BlockNode, view: EditorView, getPos: () => number | undefined, ...rest: unknown[]) => unknown;

/**
 * The view of a top-level block marked light: the outer element of its wrapper (as `wrapper` draws
 * it) holding its text, not editable; every other block gets `fallback` (or the wrapper the schema
 * draws, when there is none).
 */
export function lightBlockView(wrapper: (node: BlockNode) => { dom: HTMLElement } | null, fallback?: ViewMaker): ViewMaker {
  return (node, view, getPos, ...rest) => {
    if (!lightNodes.has(node)) return fallback ? fallback(node, view, getPos, ...rest) : null;
    // Drawn light once: drawn again for any reason (an undo bringing the node back, say), it is drawn fully.
    lightNodes.delete(node);
    const drawn = wrapper(node);
    if (!drawn) return fallback ? fallback(node, view, getPos, ...rest) : null;
    // the wrapper's outer element alone, holding the text
    const dom = drawn.dom;
    dom.setAttribute("contenteditable", "false");
    dom.classList.add("orv-light-block");
    dom.textContent = lightText(node);
    let views = lightViews.get(view);
    if (!views) lightViews.set(view, (views = new Set()));
    views.add(dom);
    return {
      dom,
      // the text is shown, not edited: nothing of the view is read back
      ignoreMutation: () => true,
      destroy: () => views.delete(dom),
    };
  };
}

function descOf(dom: HTMLElement): ViewDescLike | undefined {
  return (dom as unknown as { pmViewDesc?: ViewDescLike }).pmViewDesc;
}

/** Draws the light blocks `doms` of `view` fully; answers how many. */
export function drawFully(view: EditorView, doms: Iterable<HTMLElement>): number {
  let count = 0;
  for (const dom of doms) {
    const desc = descOf(dom);
    if (!desc?.markDamage || !dom.isConnected) continue;
    desc.markDamage(DAMAGE_STRUCTURE);
    count++;
  }
  // The same state again: the view draws anew what is marked, and the caret where it was.
  if (count > 0) view.updateState(view.state);
  return count;
}

/** The light blocks of `view` still drawn light, in the order they were made (the document's, but for one made again). */
export function lightBlocksOf(view: EditorView): HTMLElement[] {
  return [...(lightViews.get(view) ?? [])].filter((d) => d.isConnected);
}

/** The light blocks of `view` within `margin` px of the window's view, found by halving (they are in document order, as drawn). */
function nearView(views: readonly HTMLElement[], margin: number): HTMLElement[] {
  const top = -margin;
  const bottom = (window.innerHeight || 0) + margin;
  let lo = 0;
  let hi = views.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (views[mid].getBoundingClientRect().bottom < top) lo = mid + 1;
    else hi = mid;
  }
  const out: HTMLElement[] = [];
  for (let i = lo; i < views.length; i++) {
    if (views[i].getBoundingClientRect().top > bottom) break;
    out.push(views[i]);
  }
  return out;
}

const key = new PluginKey("orvLightBlocks");

const nextFrame = (work: () => void): number =>
  typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => work()) : (setTimeout(work, 16) as unknown as number);
const cancelFrame = (handle: number) => (typeof cancelAnimationFrame === "function" ? cancelAnimationFrame(handle) : clearTimeout(handle));

function idle(work: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(work, { timeout: 1000 });
    return () => cancelIdleCallback(handle);
  }
  const timer = setTimeout(work, 50);
  return () => clearTimeout(timer);
}

/** The plugin that draws an editor's light blocks fully: near the view, under the caret, and in idle time. */
export function lightBlocksPlugin(): Plugin {
  return new Plugin({
    key,
    view: (view) => {
      let cancelIdle: (() => void) | undefined;
      let frame = 0;
      let gone = false;
      const pending = () => lightBlocksOf(view);
      const next = () => {
        cancelIdle = undefined;
        if (gone) return;
        const left = pending();
        if (left.length === 0) return stop();
        const near = nearView(left, window.innerHeight * NEAR_SCREENS);
        drawFully(view, near.length > 0 ? near : left.slice(0, IDLE_BATCH));
        cancelIdle = idle(next);
      };
      const onScroll = () => {
        if (frame || gone) return;
        frame = nextFrame(() => {
          frame = 0;
          const left = pending();
          if (left.length === 0) return;
          drawFully(view, nearView(left, window.innerHeight * NEAR_SCREENS));
        });
      };
      const stop = () => {
        gone = true;
        cancelIdle?.();
        if (frame) cancelFrame(frame);
        document.removeEventListener("scroll", onScroll, true);
      };
      if (pending().length > 0 && typeof window !== "undefined") {
        document.addEventListener("scroll", onScroll, { capture: true, passive: true });
        // after the first screen is painted
        frame = nextFrame(() => {
          frame = nextFrame(() => {
            frame = 0;
            if (!gone) cancelIdle = idle(next);
          });
        });
      } else gone = true;
      return {
        update(v) {
          if (gone) return;
          // The caret in a light block (moved there by the page, a search or a link): drawn fully now.
          const { $head } = v.state.selection;
          if ($head.depth < 2) return;
          const dom = v.nodeDOM($head.before(2)) as HTMLElement | null;
          // after this update, before the page is drawn
          if (dom && lightViews.get(v)?.has(dom)) queueMicrotask(() => drawFully(v, [dom]));
        },
        destroy: stop,
      };
    },
  });
}

export const lightBlocksExtension = () => createExtension({ key: "orvLightBlocks", prosemirrorPlugins: [lightBlocksPlugin()] });
