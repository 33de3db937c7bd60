"use client";
// The force-directed canvas: force-graph loaded on first use, sized to its container as that
// resizes, drawn by the view's rules; the arrows and texts are drawn over its frame in batched
// passes rather than link by link. The parent steers it through `controls` (zoom, fit, centre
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

const ARROW_WIDTH_RATIO = 1.6;
const ARROW_NOTCH = 0.2;
const ARROWS_A_PATH = 256;

/**
 * What is drawn over the renderer's own frame, in one pass each: the arrows at the links' target
 * ends (batched per colour), the node labels by the label rule and the texts of the selected
 * links; all culled to the visible part of the canvas.
 */
function drawOver(fg: Renderer, graph: ViewGraph, selected: string | null, lit: Set<string> | null, ctx: CanvasRenderingContext2D, zoom: number): void {
  const { mode } = graph;
  const data = fg.graphData() as { nodes: Placed[]; links: ViewLink[] };
  const m = ctx.getTransform();
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  const visible = (x: number, y: number) => {
    const sx = m.a * x + m.c * y + m.e;
    const sy = m.b * x + m.d * y + m.f;
    return sx > -40 && sx < w + 40 && sy > -40 && sy < h + 40;
  };
  const radius = (n: Placed) => Math.sqrt(nodeValue(n, mode)) * S.nodeRelSize;

  const arrows = new Map<string, ViewLink[]>();
  for (const l of data.links) {
    const colour = linkColour(l, selected);
    const group = arrows.get(colour);
    if (group) group.push(l);
    else arrows.set(colour, [l]);
  }
  // (a few hundred arrows a path: one path of tens of thousands fills far slower)
  for (const [colour, links] of arrows) {
    ctx.fillStyle = colour;
    ctx.beginPath();
    let inPath = 0;
    for (const l of links) {
      const a = l.source as Placed;
      const b = l.target as Placed;
      if (a.x == null || a.y == null || b.x == null || b.y == null || !visible(b.x, b.y)) continue;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len = Math.hypot(dx, dy);
      if (len === 0) continue;
      const arrow = touches(l, selected) ? 5 : 3;
      const ux = dx / len;
      const uy = dy / len;
      const head = len - radius(b);
      const hx = a.x + ux * head;
      const hy = a.y + uy * head;
      const tx = hx - ux * arrow;
      const ty = hy - uy * arrow;
      const half = arrow / ARROW_WIDTH_RATIO / 2;
      ctx.moveTo(hx, hy);
      ctx.lineTo(tx - uy * half, ty + ux * half);
      ctx.lineTo(hx - ux * arrow * (1 - ARROW_NOTCH), hy - uy * arrow * (1 - ARROW_NOTCH));
      ctx.lineTo(tx + uy * half, ty - ux * half);
      ctx.closePath();
      if (++inPath === ARROWS_A_PATH) {
        ctx.fill();
        ctx.beginPath();
        inPath = 0;
      }
    }
    if (inPath > 0) ctx.fill();
  }

  ctx.font = `${Math.max(11 / zoom, 2)}px sans-serif`;
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  for (const n of data.nodes) {
    if (n.x == null || n.y == null || !showsLabel(n, mode, data.nodes.length, zoom, lit) || !visible(n.x, n.y)) continue;
    ctx.fillStyle = labelColour(n, selected, lit);
    ctx.fillText(nodeLabelText(n, mode), n.x, n.y + 7);
  }

  if (selected == null) return;
  const size = Math.max(9 / zoom, 1.5);
  ctx.font = `${size}px sans-serif`;
  ctx.textBaseline = "middle";
  for (const l of data.links) {
    if (!touches(l, selected)) continue;
    const a = l.source as Placed;
    const b = l.target as Placed;
    if (a.x == null || a.y == null || b.x == null || b.y == null) continue;
    const text = linkText(l, mode, false);
    const x = (a.x + b.x) / 2;
    const y = (a.y + b.y) / 2;
    const tw = ctx.measureText(text).width + size * 0.6;
    ctx.fillStyle = "rgba(255,255,255,0.85)";
    ctx.fillRect(x - tw / 2, y - size * 0.7, tw, size * 1.4);
    ctx.fillStyle = S.linkLabel;
    ctx.fillText(text, x, y);
  }
}

/** Applies every setting that depends on the data or the selection. */
function style(fg: Renderer, graph: ViewGraph, selected: string | null): void {
  const { mode } = graph;
  const lit = highlightSet(graph, selected);
  fg.nodeVal((n: ViewNode) => nodeValue(n, mode))
    .nodeColor((n: ViewNode) => nodeColour(n, mode, !lit || lit.has(n.id)))
    .nodeLabel((n: ViewNode) => nodeTooltip(n, mode))
    .linkColor((l: ViewLink) => linkColour(l, selected))
    .linkWidth((l: ViewLink) => (touches(l, selected) ? 2 : 1))
    .linkLineDash((l: ViewLink) => (l.inferred ? [...S.dash] : null))
    .linkLabel((l: ViewLink) => escapeHtml(linkText(l, mode)))
    .onRenderFramePost((ctx: CanvasRenderingContext2D, zoom: number) => drawOver(fg, graph, selected, lit, ctx, zoom));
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
