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
  // Before layout, a screenful from the top: never more than the window could show.
  const [range, setRange] = useState(() => ({ first: 0, last: viewportRows(rowHeight) + MARGIN }));
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const scroller = scrollParent(el);
    let frame = 0;
    const update = () => {
      frame = 0;
      const viewTop = scroller ? scroller.getBoundingClientRect().top : 0;
      const viewHeight = (scroller ? scroller.clientHeight : window.innerHeight) || viewportRows(rowHeight) * rowHeight;
      const above = viewTop - el.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(above / rowHeight) - MARGIN);
      const last = Math.max(first, Math.ceil((above + viewHeight) / rowHeight) + MARGIN);
      setRange((r) => (r.first === first && r.last === last ? r : { first, last }));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    update();
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener("scroll", later, { passive: true });
    const watch = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(later);
    watch?.observe(scroller ?? document.documentElement);
    return () => {
      target.removeEventListener("scroll", later);
      watch?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [count, rowHeight]);
  return { ref, first: Math.min(range.first, count), last: Math.min(range.last, count) };
}
