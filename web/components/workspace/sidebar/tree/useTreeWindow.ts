import { type RefObject, useCallback, useLayoutEffect, useState } from "react";

/** The height of one tree row in px (the CSS keeps rows at this height). */
export const ROW_HEIGHT = 26;
/** Rows rendered above and below the visible window. */
const OVERSCAN = 12;

/** Where a key's row is in the rows shown. */
export interface RowIndex {
  get(key: string): number | undefined;
  has(key: string): boolean;
}

/** The index of `rows`, made when first asked (a large tree is rarely asked at all). */
export function rowIndexOf(rows: readonly { node: { key: string } }[]): RowIndex {
  let map: Map<string, number> | null = null;
  const made = () => {
    if (!map) {
      map = new Map();
      rows.forEach((r, i) => map!.set(r.node.key, i));
    }
    return map;
  };
  return { get: (key) => made().get(key), has: (key) => made().has(key) };
}

/**
 * The rows of the list that lie in the scrolling area's visible window (and a few around it),
 * kept up to date on scrolling and resizing, and a way to scroll a row into the middle.
 */
export function useTreeWindow(
  list: RefObject<HTMLDivElement | null>,
  scroller: RefObject<HTMLElement | null>,
  rowCount: number,
  rowIndex: RefObject<RowIndex>,
) {
  const [range, setRange] = useState({ start: 0, end: 60 });
  const measure = useCallback(() => {
    const el = list.current;
    const sc = scroller.current;
    if (!el) return;
    const viewH = sc?.clientHeight || window.innerHeight || 800;
    const top = sc ? el.getBoundingClientRect().top - sc.getBoundingClientRect().top : el.getBoundingClientRect().top;
    const first = Math.max(0, Math.floor(-top / ROW_HEIGHT) - OVERSCAN);
    const last = Math.max(first, Math.ceil((viewH - top) / ROW_HEIGHT) + OVERSCAN);
    setRange((r) => (r.start === first && r.end === last ? r : { start: first, end: last }));
  }, [list, scroller]);
  useLayoutEffect(() => {
    measure();
    const sc = scroller.current;
    const target: HTMLElement | Window = sc ?? window;
    target.addEventListener("scroll", measure, { passive: true });
    window.addEventListener("resize", measure);
    return () => {
      target.removeEventListener("scroll", measure);
      window.removeEventListener("resize", measure);
    };
  }, [measure, scroller, rowCount]);

  const scrollToKey = useCallback(
    (key: string) => {
      const i = rowIndex.current.get(key);
      const el = list.current;
      const sc = scroller.current;
      if (i == null || !el || !sc) return;
      const top = el.getBoundingClientRect().top - sc.getBoundingClientRect().top + sc.scrollTop + i * ROW_HEIGHT;
      sc.scrollTo?.({ top: Math.max(0, top - sc.clientHeight / 2 + ROW_HEIGHT / 2), behavior: "smooth" });
    },
    [list, rowIndex, scroller],
  );

  return { range, scrollToKey };
}
