"use client";
// One row of the commit graph. Rows of one shape share one SVG string; the first row of a shape
// parses it, every other row clones that parsed drawing, which costs far less than creating each
// line as its own element.
import { memo, useCallback } from "react";

import { graphCellSvg, type GraphRow } from "@/lib/git";

const parsed = new Map<string, Node>();

function drawing(svg: string): Node {
  let node = parsed.get(svg);
  if (!node) {
    const template = document.createElement("template");
    template.innerHTML = svg;
    node = template.content.firstChild!;
    if (parsed.size >= 1_024) parsed.clear();
    parsed.set(svg, node);
  }
  return node.cloneNode(true);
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
  const svg = graphCellSvg(row, lanes, wip);
  const draw = useCallback((box: HTMLSpanElement | null) => box?.replaceChildren(drawing(svg)), [svg]);
  return <span className="orv-gitgraph__box" ref={draw} />;
});
