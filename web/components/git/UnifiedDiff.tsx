import { useMemo } from "react";

import { unifiedRows } from "@/lib/git";

import { useWindowedRows } from "./useWindowedRows";

/** The height of a diff line: every row has it, so that only the rows in view are drawn. */
export const DIFF_LINE_HEIGHT = 18;

/** A unified diff: one row per line, styled by its kind; only the rows in view are drawn. */
export function UnifiedDiff({ diff }: { diff: string }) {
  const rows = useMemo(() => unifiedRows(diff), [diff]);
  const { ref, first, last } = useWindowedRows(rows.length, DIFF_LINE_HEIGHT);
  return (
    <div className="orv-git__diff-lines" ref={ref} style={{ height: rows.length * DIFF_LINE_HEIGHT }}>
      <div className="orv-git__diff-window" style={{ transform: `translateY(${first * DIFF_LINE_HEIGHT}px)` }}>
        {rows.slice(first, last).map((row, i) => (
          <div key={first + i} className={`orv-git__diff-line orv-git__diff-line--${row.kind}`}>
            {row.text}
          </div>
        ))}
      </div>
    </div>
  );
}
