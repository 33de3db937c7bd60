"use client";
// The force-directed canvas: force-graph loaded on first use, sized to its container as that
// resizes, drawn by the view's rules. The parent steers it through `controls` (zoom, fit, centre
// on a node); one fit follows the first settling after the data changed.
import { useEffect, useRef, useState, type MutableRefObject } from "react";

import { useI18n } from "@/lib/i18n";
import {
  GRAPH_STYLE as S,
  escapeHtml,
  highlightSet,
  labelColour,
  linkColour,
  linkText,
  nodeColour,
  nodeLabelText,
  nodeTooltip,
  nodeValue,
  showsLabel,
  touches,
  type ViewGraph,
  type ViewLink,
  type ViewNode,
} from "@/lib/graph";

type Placed = ViewNode & { x?: number; y?: number };
// The renderer's chainable instance, typed loosely: its accessors take our node and link records.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Renderer = any;

export interface CanvasControls {
  zoomBy(factor: number): void;
  fit(): void;
  centreOn(id: string): void;
}

export interface GraphCanvasProps {
  graph: ViewGraph;
  selected: string | null;
  onSelect(id: string | null): void;
  controls: MutableRefObject<CanvasControls | null>;
}

/** Applies every setting that depends on the data or the selection. */
function style(fg: Renderer, graph: ViewGraph, selected: string | null): void {
  const { mode } = graph;
  const lit = highlightSet(graph, selected);
  const count = graph.nodes.length;
  fg.nodeVal((n: ViewNode) => nodeValue(n, mode))
    .nodeColor((n: ViewNode) => nodeColour(n, mode, !lit || lit.has(n.id)))
    .nodeLabel((n: ViewNode) => nodeTooltip(n, mode))
    .nodeCanvasObjectMode(() => "after")
    .nodeCanvasObject((n: Placed, ctx: CanvasRenderingContext2D, zoom: number) => {
      if (!showsLabel(n, mode, count, zoom, lit) || n.x == null || n.y == null) return;
      ctx.font = `${Math.max(11 / zoom, 2)}px sans-serif`;
      ctx.textAlign = "center";
      ctx.textBaseline = "top";
      ctx.fillStyle = labelColour(n, selected, lit);
      ctx.fillText(nodeLabelText(n, mode), n.x, n.y + 7);
    })
    .linkColor((l: ViewLink) => linkColour(l, selected))
    .linkWidth((l: ViewLink) => (touches(l, selected) ? 2 : 1))
    .linkDirectionalArrowLength((l: ViewLink) => (touches(l, selected) ? 5 : 3))
    .linkLineDash((l: ViewLink) => (l.inferred ? [...S.dash] : null))
    .linkLabel((l: ViewLink) => escapeHtml(linkText(l, mode)))
    .linkCanvasObjectMode(() => "after")
    .linkCanvasObject((l: ViewLink, ctx: CanvasRenderingContext2D, zoom: number) => {
      if (!touches(l, selected)) return;
      const a = l.source as Placed;
      const b = l.target as Placed;
      if (a.x == null || a.y == null || b.x == null || b.y == null) return;
      const text = linkText(l, mode, false);
      const size = Math.max(9 / zoom, 1.5);
      ctx.font = `${size}px sans-serif`;
      const x = (a.x + b.x) / 2;
      const y = (a.y + b.y) / 2;
      const w = ctx.measureText(text).width + size * 0.6;
      ctx.fillStyle = "rgba(255,255,255,0.85)";
      ctx.fillRect(x - w / 2, y - size * 0.7, w, size * 1.4);
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillStyle = S.linkLabel;
      ctx.fillText(text, x, y);
    });
}

export function GraphCanvas({ graph, selected, onSelect, controls }: GraphCanvasProps) {
  const { t } = useI18n();
  const box = useRef<HTMLDivElement>(null);
  const fg = useRef<Renderer>(null);
  const fitPending = useRef(true);
  const select = useRef(onSelect);
  select.current = onSelect;
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    let observer: ResizeObserver | null = null;
    void import("force-graph").then(({ default: ForceGraph }) => {
      const el = box.current;
      if (!live || !el) return;
      const g: Renderer = new ForceGraph(el);
      g.backgroundColor("rgba(0,0,0,0)")
        .nodeId("id")
        .nodeRelSize(S.nodeRelSize)
        .linkDirectionalArrowRelPos(1)
        .onNodeClick((n: ViewNode) => select.current(n.id))
        .onBackgroundClick(() => select.current(null))
        .onEngineStop(() => {
          if (!fitPending.current) return;
          fitPending.current = false;
          g.zoomToFit(S.fitMs, S.fitPadding);
        });
      g.d3Force("charge")?.strength(S.charge).distanceMax(S.chargeDistanceMax);
      g.d3Force("link")?.distance(S.linkDistance);
      const size = () => g.width(el.clientWidth).height(el.clientHeight);
      size();
      observer = new ResizeObserver(size);
      observer.observe(el);
      fg.current = g;
      controls.current = {
        zoomBy: (f) => g.zoom(g.zoom() * f, S.zoomStepMs),
        fit: () => g.zoomToFit(S.fitMs, S.fitPadding),
        centreOn: (id) => {
          const n = (g.graphData().nodes as Placed[]).find((m) => m.id === id);
          if (n?.x == null || n.y == null) return;
          g.centerAt(n.x, n.y, S.pickMs);
          g.zoom(S.pickZoom, S.pickMs);
        },
      };
      setReady(true);
    });
    return () => {
      live = false;
      observer?.disconnect();
      fg.current?._destructor?.();
      fg.current = null;
      controls.current = null;
    };
  }, [controls]);

  useEffect(() => {
    if (!ready || !fg.current) return;
    fitPending.current = true;
    // the renderer keeps its own copies, as it places and links them
    fg.current.graphData({ nodes: graph.nodes.map((n) => ({ ...n })), links: graph.links.map((l) => ({ ...l, source: l.from, target: l.to })) });
  }, [ready, graph]);

  useEffect(() => {
    if (ready && fg.current) style(fg.current, graph, selected);
  }, [ready, graph, selected]);

  return (
    <div className="orv-graph__canvas" data-ready={ready ? "true" : "false"}>
      {/* the renderer owns this element's children */}
      <div className="orv-graph__host" ref={box} />
      {ready ? null : <div className="orv-graph__empty">{t("graph.loading.graph")}</div>}
    </div>
  );
}
