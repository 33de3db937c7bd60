"use client";
// One row of the commit graph: the lines passing, ending in and leaving the dot, and the dot.
import { memo } from "react";

import { DOT_RADIUS, ROW_HEIGHT, graphWidth, laneColor, laneX, type GraphRow } from "@/lib/git";

const MID = ROW_HEIGHT / 2;

export const GraphCell = memo(function GraphCell({
  row,
  lanes,
  wip,
}: {
  row: Pick<GraphRow, "col" | "through" | "top" | "bottom">;
  lanes: number;
  wip?: boolean;
}) {
  const x = laneX(row.col);
  return (
    <svg className="orv-gitgraph__cell" width={graphWidth(lanes)} height={ROW_HEIGHT} aria-hidden="true">
      {row.through.map((l) => (
        <line key={`t${l}`} x1={laneX(l)} y1={0} x2={laneX(l)} y2={ROW_HEIGHT} stroke={laneColor(l)} strokeWidth={1.6} />
      ))}
      {row.top.map((l) => (
        <line key={`a${l}`} x1={laneX(l)} y1={0} x2={x} y2={MID} stroke={laneColor(l)} strokeWidth={1.6} />
      ))}
      {row.bottom.map((l) => (
        <line key={`b${l}`} x1={x} y1={MID} x2={laneX(l)} y2={ROW_HEIGHT} stroke={laneColor(l)} strokeWidth={1.6} />
      ))}
      {wip ? (
        <circle cx={x} cy={MID} r={DOT_RADIUS} fill="none" stroke={laneColor(row.col)} strokeWidth={1.6} strokeDasharray="2 2" />
      ) : (
        <circle cx={x} cy={MID} r={DOT_RADIUS} fill={laneColor(row.col)} />
      )}
    </svg>
  );
});
