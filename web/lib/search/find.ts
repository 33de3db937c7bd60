// Find in the page: the matches of a text among the text nodes of one element, highlighted with
// the CSS Custom Highlight API (nothing is written into the page), counted again when the page
// changes.

export const FIND_HIGHLIGHT = "orv-find";
export const FIND_CURRENT_HIGHLIGHT = "orv-find-current";
/** How long the page must stay unchanged before the matches are counted again. */
export const RECOUNT_MS = 300;

const SKIPPED: ReadonlySet<string> = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEXTAREA", "IFRAME"]);

/**
 * The text lower-cased, one UTF-16 unit for one: where lower-casing changes the length ("İ"
 * becomes two units) such characters stay as they are, so that offsets still point into the node.
 */
function lowerInPlace(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const l = text[i].toLowerCase();
    out += l.length === 1 ? l : text[i];
  }
  return out;
}

/** Every non-overlapping, case-insensitive occurrence of `query` in the element's text nodes, in document order. */
export function findRanges(root: Node, query: string): Range[] {
  const q = query.toLowerCase();
  if (q === "") return [];
  const doc = root.ownerDocument ?? (root as Document);
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement && SKIPPED.has(node.parentElement.tagName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  const ranges: Range[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const data = (node as Text).data;
    if (data.length < q.length) continue;
    const lower = lowerInPlace(data);
    for (let at = lower.indexOf(q); at >= 0; at = lower.indexOf(q, at + q.length)) {
      const range = doc.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + q.length);
      ranges.push(range);
    }
  }
  return ranges;
}

type HighlightRegistryLike = { set(name: string, h: unknown): void; delete(name: string): void };

function highlightRegistry(): HighlightRegistryLike | null {
  const css = (globalThis as { CSS?: { highlights?: HighlightRegistryLike } }).CSS;
  return css?.highlights && typeof (globalThis as { Highlight?: unknown }).Highlight === "function" ? css.highlights : null;
}

function showHighlights(all: readonly Range[], current: Range | null): void {
  const registry = highlightRegistry();
  if (!registry) return;
  const H = (globalThis as unknown as { Highlight: new (...r: Range[]) => unknown }).Highlight;
  registry.set(FIND_HIGHLIGHT, new H(...all));
  if (current) registry.set(FIND_CURRENT_HIGHLIGHT, new H(current));
  else registry.delete(FIND_CURRENT_HIGHLIGHT);
}

function clearHighlights(): void {
  const registry = highlightRegistry();
  registry?.delete(FIND_HIGHLIGHT);
  registry?.delete(FIND_CURRENT_HIGHLIGHT);
}

function scrollable(el: Element): boolean {
  const style = getComputedStyle(el);
  return /(auto|scroll)/.test(style.overflowY) && el.scrollHeight > el.clientHeight;
}

/** Scrolls the nearest scrolling ancestor so that the range sits in the middle of its view. */
function scrollToCentre(range: Range): void {
  const start = range.startContainer.parentElement;
  if (!start) return;
  let scroller: Element | null = start;
  while (scroller && !scrollable(scroller)) scroller = scroller.parentElement;
  const rect = typeof range.getBoundingClientRect === "function" ? range.getBoundingClientRect() : null;
  if (!scroller || !rect || (rect.width === 0 && rect.height === 0)) {
    start.scrollIntoView?.({ block: "center" });
    return;
  }
  const box = scroller.getBoundingClientRect();
  scroller.scrollTop += rect.top + rect.height / 2 - (box.top + scroller.clientHeight / 2);
}

export interface FindState {
  query: string;
  /** The current match, from 0; 0 without matches. */
  index: number;
  count: number;
}

/**
 * One find session over an element: the query's matches, the current one, highlighted, and
 * counted again `RECOUNT_MS` after the element last changed (keeping the current match, clamped,
 * without scrolling). `onChange` hears every new state.
 */
export class FindSession {
  private ranges: Range[] = [];
  private state: FindState = { query: "", index: 0, count: 0 };
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly observer: MutationObserver;

  constructor(
    private readonly root: Element,
    private readonly onChange: (state: FindState) => void,
  ) {
    this.observer = new MutationObserver(() => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.recount(), RECOUNT_MS);
    });
    this.observer.observe(root, { childList: true, subtree: true, characterData: true, attributes: false });
  }

  get current(): FindState {
    return this.state;
  }

  /** A new query: matched afresh, the first match current and scrolled to. */
  setQuery(query: string): void {
    this.ranges = findRanges(this.root, query);
    this.update({ query, index: 0, count: this.ranges.length }, true);
  }

  next(): void {
    this.move(1);
  }

  previous(): void {
    this.move(-1);
  }

  /** Removes the highlights and stops watching the element. */
  dispose(): void {
    clearTimeout(this.timer);
    this.observer.disconnect();
    clearHighlights();
  }

  private move(step: number): void {
    const count = this.ranges.length;
    if (count === 0) return;
    this.update({ ...this.state, index: (this.state.index + step + count) % count }, true);
  }

  private recount(): void {
    this.ranges = findRanges(this.root, this.state.query);
    const count = this.ranges.length;
    this.update({ ...this.state, index: Math.min(this.state.index, Math.max(0, count - 1)), count }, false);
  }

  private update(state: FindState, scroll: boolean): void {
    this.state = state;
    const current = this.ranges[state.index] ?? null;
    if (this.ranges.length === 0) clearHighlights();
    else showHighlights(this.ranges, current);
    if (scroll && current) scrollToCentre(current);
    this.onChange(state);
  }
}

/** The count as shown: "<current>/<total>", "0/0" without matches, nothing for an empty query. */
export function findCountText(state: FindState): string {
  if (state.query === "") return "";
  return state.count === 0 ? "0/0" : `${state.index + 1}/${state.count}`;
}
