import { useMemo } from "react";

import { splitRows, type SplitCell } from "@/lib/git";

const cells = (cell: SplitCell) => {
  const kind = cell ? cell.kind : "empty";
  return [
    <span key="n" className={`orv-gitdiff-split__num orv-gitdiff-split__num--${kind}`}>
      {cell?.number ?? ""}
    </span>,
    <span key="t" className={`orv-gitdiff-split__cell orv-gitdiff-split__cell--${kind}`}>
      {cell?.text ?? ""}
    </span>,
  ];
};

/** A diff side by side: old lines left, new lines right, deletions paired with the additions after them. */
export function SplitDiff({ diff }: { diff: string }) {
  const rows = useMemo(() => splitRows(diff), [diff]);
  return (
    <div className="orv-gitdiff-split">
      {rows.map((row, i) =>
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
      )}
    </div>
  );
}
