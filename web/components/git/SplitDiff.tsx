import { useMemo } from "react";

import { DiffLines, SplitDiffRows, type SplitCell } from "@/lib/git";

import { DIFF_LINE_HEIGHT } from "./UnifiedDiff";
import { useReadOn } from "./useReadOn";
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
 * in view are drawn, and the diff is read only as far as they go (the rest in idle time).
 */
export function SplitDiff({ diff }: { diff: string }) {
  const rows = useMemo(() => new SplitDiffRows(new DiffLines(diff)), [diff]);
  const count = useReadOn(rows);
  const { ref, first, last } = useWindowedRows(count, DIFF_LINE_HEIGHT);
  rows.readTo(last);
  const shown = [];
  for (let i = first; i < Math.min(last, rows.length); i++) {
    const row = rows.row(i);
    shown.push(
      row.separator ? (
        <div key={i} className={`orv-gitdiff-split__separator orv-gitdiff-split__separator--${row.kind}`}>
          {row.text}
        </div>
      ) : (
        <div key={i} className="orv-gitdiff-split__row">
          {cells(row.left)}
          {cells(row.right)}
        </div>
      ),
    );
  }
  // the number columns are as wide as the largest number
  return (
    <div
      className="orv-gitdiff-split"
      ref={ref}
      style={{ height: count * DIFF_LINE_HEIGHT, ["--orv-gitdiff-digits" as string]: `${rows.digits() + 1}ch` }}
    >
      <div className="orv-gitdiff-split__window" style={{ transform: `translateY(${first * DIFF_LINE_HEIGHT}px)` }}>
        {shown}
      </div>
    </div>
  );
}
