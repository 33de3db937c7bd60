"use client";
// One row of the commit graph: a box painted with its lines and dot as background layers (no
// elements inside, which keeps a screenful of rows cheap to create, lay out and paint). Each row
// shape gets one class in a style sheet of its own, so rows of one shape share their parsed and
// computed style; the working-tree row's dashed dot is a small SVG.
import { memo } from "react";

import { graphCellBackground, graphWidth, ROW_HEIGHT, wipCellSvg, type GraphRow } from "@/lib/git";

let sheet: HTMLStyleElement | null = null;
const classes = new Map<string, string>();

function shapeClass(row: Pick<GraphRow, "col" | "through" | "top" | "bottom">, lanes: number): string {
  const rule = `width: ${graphWidth(lanes)}px; height: ${ROW_HEIGHT}px; background: ${graphCellBackground(row)};`;
  if (typeof document === "undefined") return "";
  // a new sheet when the old one left the page (its classes went with it)
  if (!sheet?.isConnected) {
    sheet = document.createElement("style");
    document.head.append(sheet);
    classes.clear();
  }
  let name = classes.get(rule);
  if (name === undefined) {
    name = `orv-gitgraph__shape-${classes.size}`;
    const rules = sheet.sheet!;
    rules.insertRule(`.${name} { ${rule} }`, rules.cssRules.length);
    classes.set(rule, name);
  }
  return name;
}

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
  return <span className={`orv-gitgraph__cell ${shapeClass(row, lanes)}`} aria-hidden="true" />;
});
