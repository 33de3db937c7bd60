"use client";
// Only the rows of a long list that are in view (and a margin around them): the list keeps its
// full height with rows of one fixed height, and the view is that of the nearest scrolling
// ancestor (or the window), so a list inside a scrolling panel needs no scroll box of its own.
import { useLayoutEffect, useRef, useState } from "react";

/** Rows drawn beyond each end of the view. */
const MARGIN = 8;

/**
 * The ancestor whose scrolling shows the list: the nearest that scrolls and is shorter than its
 * content (a box that may scroll but has grown to its content leaves it to an outer one), else
 * the nearest that may scroll.
 */
function scrollParent(el: HTMLElement): HTMLElement | null {
  let nearest: HTMLElement | null = null;
  for (let at = el.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY !== "auto" && overflowY !== "scroll") continue;
    if (at.scrollHeight > at.clientHeight + 1) return at;
    nearest ??= at;
  }
  return nearest;
}

const viewportRows = (rowHeight: number) => Math.ceil(((typeof window === "undefined" ? 0 : window.innerHeight) || 1_000) / rowHeight);

export interface WindowedRows<E extends HTMLElement> {
  ref: React.RefObject<E | null>;
  /** The rows to draw: from `first` up to, not including, `last`. */
  first: number;
  last: number;
}

export function useWindowedRows<E extends HTMLElement = HTMLDivElement>(count: number, rowHeight: number): WindowedRows<E> {
  const ref = useRef<E>(null);
  // Before layout, a screenful from the top: never more than the window could show, and no
  // margin (rows below the window's height are not in view on the first screen; the margin comes
  // with the first measure, after that screen is painted).
  const [range, setRange] = useState(() => ({ first: 0, last: viewportRows(rowHeight) }));
  // The first rows are drawn before anything is measured; the view is measured once they are
  // laid out (the next frame, or a scroll or resize before it) and the rows change only when the
  // ones drawn do not cover it, so the first paint lays the page out once.
  const measured = useRef(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    // the scrolling box, looked for once the rows are laid out (undefined until then)
    let scroller: HTMLElement | null | undefined;
    let watch: ResizeObserver | null = null;
    let frame = 0;
    const update = () => {
      frame = 0;
      if (scroller === undefined) {
        scroller = scrollParent(el);
        if (typeof ResizeObserver !== "undefined") {
          watch = new ResizeObserver(later);
          watch.observe(scroller ?? document.documentElement);
        }
      }
      const viewTop = scroller ? scroller.getBoundingClientRect().top : 0;
      const viewHeight = (scroller ? scroller.clientHeight : window.innerHeight) || viewportRows(rowHeight) * rowHeight;
      const above = viewTop - el.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(above / rowHeight) - MARGIN);
      const last = Math.max(first, Math.ceil((above + viewHeight) / rowHeight) + MARGIN);
      const keep = !measured.current;
      measured.current = true;
      setRange((r) => ((r.first === first && r.last === last) || (keep && r.first <= first && r.last >= last) ? r : { first, last }));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    // scrolls are heard on their way down (they do not bubble): the box's own, or the page's
    const onScroll = (e: Event) => {
      const from = e.target;
      if (scroller === undefined || from === scroller || (scroller === null && (from === document || from === window))) later();
    };
    if (measured.current) update();
    else later();
    window.addEventListener("scroll", onScroll, { capture: true, passive: true });
    return () => {
      window.removeEventListener("scroll", onScroll, { capture: true });
      watch?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [count, rowHeight]);
  return { ref, first: Math.min(range.first, count), last: Math.min(range.last, count) };
}
