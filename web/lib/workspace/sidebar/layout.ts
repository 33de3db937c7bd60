// A folder's tree laid out in steps: its first rows at once from the outline of its listings, the
// whole tree built and sorted in slices that leave the page free between them. The finished tree
// is `sortTree(buildTree(…))` of the same listings.
import type { FileEntry, NoteEntry } from "../api/types";
import { Outline, OutlineRows } from "./outline";
import { buildTreeSteps, drain, findNode, siblingOrder, sortTreeSteps, type TreeNode, type TreeRow, type TreeSort, visibleRows } from "./tree";

/** Listings of up to this many entries are built and sorted at once. */
export const AT_ONCE_ENTRIES = 8000;

export interface TreeListing {
  notes: readonly NoteEntry[];
  files: readonly FileEntry[];
  folders: readonly string[];
}

export type LayoutStage = "built" | "done";

const BUILT = Symbol("built");

/** One outline per listing, shared by the layouts of its sorts. */
const outlines = new WeakMap<TreeListing, Outline>();

export class TreeLayout {
  /** The whole tree, sorted; null until laid out. */
  tree: TreeNode[] | null = null;
  /** The whole tree once built (sorted or not yet); null until built. */
  built: TreeNode[] | null = null;
  private readonly steps: Generator<typeof BUILT | void, TreeNode[]>;
  private first: OutlineRows | null = null;

  constructor(
    private readonly listing: TreeListing,
    private readonly sort: TreeSort,
    private readonly isPinned: (n: TreeNode) => boolean = () => false,
    atOnce = AT_ONCE_ENTRIES,
  ) {
    this.steps = this.run();
    if (listing.notes.length + listing.files.length + listing.folders.length <= atOnce) this.finish();
  }

  private *run(): Generator<typeof BUILT | void, TreeNode[]> {
    const { notes, files, folders } = this.listing;
    const roots = yield* buildTreeSteps(notes, files, folders);
    this.built = roots;
    yield BUILT;
    yield* sortTreeSteps(roots, this.sort, this.isPinned);
    this.tree = roots;
    // the outline is not needed any more (it holds as much as the tree)
    this.first = null;
    outlines.delete(this.listing);
    return roots;
  }

  get done(): boolean {
    return this.tree != null;
  }

  /** Lays out the rest at once. */
  finish(): TreeNode[] {
    return this.tree ?? drain(this.steps);
  }

  /** Does one slice of work; answers the stage reached by it, if any. */
  step(): LayoutStage | null {
    if (this.tree) return null;
    const r = this.steps.next();
    if (r.done) return "done";
    return r.value === BUILT ? "built" : null;
  }

  /**
   * The rows with `expanded` open: all of them once laid out, else at least the first `count`
   * (a listing whose order the outline cannot tell is laid out at once).
   */
  rows(expanded: ReadonlySet<string>, count: number): TreeRow[] {
    if (!this.tree) {
      const rows = this.outlineRows().rows(expanded, count);
      if (rows) return rows;
      this.finish();
    }
    return this.allRows(expanded);
  }

  /** How many rows the whole tree shows with `expanded` open. */
  total(expanded: ReadonlySet<string>): number {
    return this.tree ? this.allRows(expanded).length : this.outlineRows().count(expanded);
  }

  private shown: { expanded: ReadonlySet<string>; rows: TreeRow[] } | null = null;
  private allRows(expanded: ReadonlySet<string>): TreeRow[] {
    if (this.shown?.expanded !== expanded) this.shown = { expanded, rows: visibleRows(this.tree!, expanded) };
    return this.shown.rows;
  }

  /** Whether the tree has any node. */
  hasNodes(): boolean {
    return (this.built ?? this.outline().top().nodes).length > 0;
  }

  /** The node of a document relPath or of a folder key (`findNode`), from the outline until built. */
  find(relPathOrKey: string, folder = false): TreeNode | null {
    if (this.built) return findNode(this.built, relPathOrKey, folder);
    const outline = this.outline();
    return findNode(outline.top().nodes, relPathOrKey, folder, (n) => outline.levelOf(n).nodes);
  }

  private outlineRows(): OutlineRows {
    return (this.first ??= new OutlineRows(this.outline(), siblingOrder(this.sort, this.isPinned)));
  }

  private outline(): Outline {
    let outline = outlines.get(this.listing);
    if (!outline) {
      const { notes, files, folders } = this.listing;
      outline = new Outline(notes, files, folders);
      outlines.set(this.listing, outline);
    }
    return outline;
  }
}

/**
 * Runs a layout's slices, each of about `sliceMs`, between the page's own work (the first after
 * the next frame, so that the first rows are painted before), and tells each stage reached.
 * Answers a function that stops it.
 */
export function runLayout(layout: TreeLayout, onStage: (stage: LayoutStage) => void, sliceMs = 8): () => void {
  if (layout.done) return () => {};
  let stopped = false;
  let started = false;
  const channel = typeof MessageChannel === "function" ? new MessageChannel() : null;
  const post = () => {
    if (channel) channel.port2.postMessage(null);
    else setTimeout(tick, 0);
  };
  const stop = () => {
    stopped = true;
    clearTimeout(fallback);
    channel?.port1.close();
    channel?.port2.close();
  };
  const tick = () => {
    if (stopped) return;
    const end = performance.now() + sliceMs;
    do {
      const stage = layout.step();
      if (stage === "done" || layout.done) {
        stop();
        onStage("done");
        return;
      }
      if (stage) onStage(stage);
    } while (performance.now() < end);
    post();
  };
  if (channel) channel.port1.onmessage = tick;
  const start = () => {
    if (started || stopped) return;
    started = true;
    post();
  };
  // a hidden page has no frames: start anyway after a moment
  const fallback = setTimeout(start, 100);
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(start, 0));
  return stop;
}
