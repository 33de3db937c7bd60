import { useMemo } from "react";

import { splitRows, type SplitCell } from "@/lib/git";

import { DIFF_LINE_HEIGHT } from "./UnifiedDiff";
import { useWindowedRows } from "./useWindowedRows";

const cells = (cell: SplitCell) => {
  const kind = cell ? cell.kind : "empty";
  return [
    <span key="n" className={`orv-gitdiff-split__num orv-gitdiff-split__num--${kind}`}>
      {cell?.number ?? ""}
    </span>,
    <span key="t" className={`orv-gitdiff-split__cell orv-gitdiff-split__cell--${kind}`} title={cell?.text || undefined}>
      {cell?.text ?? ""}
    </span>,
  ];
};

/**
 * A diff side by side: old lines left, new lines right, deletions paired with the additions after
 * them. Rows are one line high (a long line is cut, its whole text in its title), so only the rows
 * in view are drawn.
 */
export function SplitDiff({ diff }: { diff: string }) {
  const rows = useMemo(() => splitRows(diff), [diff]);
  // the number columns are as wide as the largest number
  const digits = useMemo(() => {
    let most = 1;
    for (const row of rows) if (!row.separator) most = Math.max(most, row.left?.number ?? 0, row.right?.number ?? 0);
    return String(most).length;
  }, [rows]);
  const { ref, first, last } = useWindowedRows(rows.length, DIFF_LINE_HEIGHT);
  return (
    <div
      className="orv-gitdiff-split"
      ref={ref}
      style={{ height: rows.length * DIFF_LINE_HEIGHT, ["--orv-gitdiff-digits" as string]: `${digits + 1}ch` }}
    >
      <div className="orv-gitdiff-split__window" style={{ transform: `translateY(${first * DIFF_LINE_HEIGHT}px)` }}>
        {rows.slice(first, last).map((row, i) =>
          row.separator ? (
            <div key={first + i} className={`orv-gitdiff-split__separator orv-gitdiff-split__separator--${row.kind}`}>
              {row.text}
            </div>
          ) : (
            <div key={first + i} className="orv-gitdiff-split__row">
              {cells(row.left)}
              {cells(row.right)}
            </div>
          ),
        )}
      </div>
    </div>
  );
}
