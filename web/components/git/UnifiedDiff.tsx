import { useMemo } from "react";

import { unifiedRows } from "@/lib/git";

/** A unified diff: one row per line, styled by its kind. */
export function UnifiedDiff({ diff }: { diff: string }) {
  const rows = useMemo(() => unifiedRows(diff), [diff]);
  return (
    <div className="orv-git__diff-lines">
      {rows.map((row, i) => (
        <div key={i} className={`orv-git__diff-line orv-git__diff-line--${row.kind}`}>
          {row.text}
        </div>
      ))}
    </div>
  );
}
