"use client";
// A diff read only as far as the view needs is read on to its end in idle time, so that the rows'
// height becomes exact without holding up the first screen.
import { useEffect, useState } from "react";

/** What the diff renderers read: lines or side-by-side rows. */
export interface GradualRows {
  readonly done: boolean;
  /** Reads about `lines` more lines of the diff. */
  readOn(lines: number): void;
  /** The rows to lay out: exact once done, a steady guess before. */
  layoutCount(): number;
}

/** The lines read in one go before asking how much time is left. */
const STEP = 2_000;
/** The most milliseconds one slice may take, so that input waits no longer. */
const SLICE_MS = 8;

type Idle = { timeRemaining(): number };

const later = (run: (idle: Idle | null) => void): (() => void) => {
  if (typeof requestIdleCallback === "function") {
    const id = requestIdleCallback(run, { timeout: 500 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(() => run(null), 0);
  return () => clearTimeout(id);
};

/**
 * The count of rows to lay out for `rows`, which are read on in idle time until done; the view
 * draws again when the count it laid out is no longer the count (the reading ended, or a jump to
 * the end read it all).
 */
export function useReadOn(rows: GradualRows): number {
  const [, redraw] = useState(0);
  const count = rows.layoutCount();
  useEffect(() => {
    if (rows.done) return;
    let stop = () => {};
    const slice = (idle: Idle | null) => {
      const until = performance.now() + SLICE_MS;
      do rows.readOn(STEP);
      while (!rows.done && performance.now() < until && (!idle || idle.timeRemaining() > 1));
      if (rows.done) redraw((n) => n + 1);
      else stop = later(slice);
    };
    stop = later(slice);
    return () => stop();
  }, [rows]);
  useEffect(() => {
    if (rows.layoutCount() !== count) redraw((n) => n + 1);
  });
  return count;
}
