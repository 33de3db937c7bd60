"use client";
// One row of the commit graph: a box painted with its lines and dot as background layers (no
// elements inside, which keeps a screenful of rows cheap to create, lay out and paint); the
// working-tree row's dashed dot is a small SVG.
import { memo } from "react";

import { graphCellBackground, graphWidth, ROW_HEIGHT, wipCellSvg, type GraphRow } from "@/lib/git";

export const GraphCell = memo(function GraphCell({
  row,
  lanes,
  wip,
}: {
  row: Pick<GraphRow, "col" | "through" | "top" | "bottom">;
  lanes: number;
  wip?: boolean;
}) {
  if (wip) return <span className="orv-gitgraph__box" dangerouslySetInnerHTML={{ __html: wipCellSvg(row.col, lanes) }} />;
  return (
    <span
      className="orv-gitgraph__cell"
      aria-hidden="true"
      style={{ width: graphWidth(lanes), height: ROW_HEIGHT, background: graphCellBackground(row) }}
    />
  );
});
