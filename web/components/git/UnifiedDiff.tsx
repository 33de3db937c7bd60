import { useMemo } from "react";

import { DiffLines, unifiedRow } from "@/lib/git";

import { useReadOn } from "./useReadOn";
import { useWindowedRows } from "./useWindowedRows";

/** The height of a diff line: every row has it, so that only the rows in view are drawn. */
export const DIFF_LINE_HEIGHT = 18;

/**
 * A unified diff: one row per line, styled by its kind; only the rows in view are drawn, and the
 * diff is read only as far as they go (the rest in idle time).
 */
export function UnifiedDiff({ diff }: { diff: string }) {
  const lines = useMemo(() => new DiffLines(diff), [diff]);
  const count = useReadOn(lines);
  const { ref, first, last } = useWindowedRows(count, DIFF_LINE_HEIGHT);
  lines.readTo(last);
  const shown = [];
  for (let i = first; i < Math.min(last, lines.length); i++) {
    const row = unifiedRow(lines, i);
    shown.push(
      <div key={i} className={`orv-git__diff-line orv-git__diff-line--${row.kind}`}>
        {row.text}
      </div>,
    );
  }
  return (
    <div className="orv-git__diff-lines" ref={ref} style={{ height: count * DIFF_LINE_HEIGHT }}>
      <div className="orv-git__diff-window" style={{ transform: `translateY(${first * DIFF_LINE_HEIGHT}px)` }}>
        {shown}
      </div>
    </div>
  );
}
