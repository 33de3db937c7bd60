"use client";
// The force-directed canvas: force-graph loaded on first use, sized to its container as that
// resizes, drawn by the view's rules (see canvasPaint.ts). The data and the selection are handed
// over as soon as the renderer exists, in the same turn. The parent steers it through `controls`
// (zoom, fit, centre on a node); one fit follows the first settling after the data changed, as
// long as the user has not moved the view or picked a node (a later fit would jump away from it).
import { useEffect, useRef, useState, type MutableRefObject } from "react";

import { useI18n } from "@/lib/i18n";
import { GRAPH_STYLE as S, escapeHtml, linkText, nodeTooltip, type ViewGraph } from "@/lib/graph";

import { applySelection, drawDashed, drawOver, rendererData, type Paint, type PlacedLink, type PlacedNode, type RendererData } from "./canvasPaint";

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

const colourOf = (n: PlacedNode) => n.colour;

let rendererModule: Promise<typeof import("force-graph")> | null = null;

/**
 * The renderer's module, fetched on first use and kept; a failed fetch is tried again by the next
 * caller. The view asks for it as it opens, so the fetch runs while the database is read.
 */
export function loadRenderer(): Promise<typeof import("force-graph")> {
  rendererModule ??= import("force-graph").catch((error: unknown) => {
    rendererModule = null;
    throw error;
  });
  return rendererModule;
}

/** What the renderer was last given. */
interface Shown {
  graph: ViewGraph;
  data: RendererData;
  selected: string | null;
}

/** Gives the renderer `graph` (when it is new) and the drawing values for `selected`. */
function show(
  fg: Renderer,
  shown: MutableRefObject<Shown | null>,
  paint: MutableRefObject<Paint | null>,
  graph: ViewGraph,
  selected: string | null,
  fitPending: MutableRefObject<boolean>,
): void {
  const last = shown.current;
  if (last && last.graph === graph && last.selected === selected) return;
  const fresh = !last || last.graph !== graph;
  const data = fresh ? rendererData(graph) : last.data;
  paint.current = applySelection(data, selected);
  shown.current = { graph, data, selected };
  if (fresh) {
    fitPending.current = true;
    fg.graphData(data);
  }
  // the values changed in place; setting an accessor (again) asks the renderer for a frame
  fg.nodeColor(colourOf);
}

export function GraphCanvas({ graph, selected, onSelect, controls }: GraphCanvasProps) {
  const { t } = useI18n();
  // the renderer's callbacks are set once; they read the texts of the language in use
  const texts = useRef(t);
  texts.current = t;
  const box = useRef<HTMLDivElement>(null);
  const fg = useRef<Renderer>(null);
  const fitPending = useRef(true);
  const touched = useRef(false);
  const shown = useRef<Shown | null>(null);
  const paint = useRef<Paint | null>(null);
  const select = useRef(onSelect);
  select.current = onSelect;
  const latest = useRef({ graph, selected });
  latest.current = { graph, selected };
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    let observer: ResizeObserver | null = null;
    void loadRenderer().then(({ default: ForceGraph }) => {
      const el = box.current;
      if (!live || !el) return;
      const g: Renderer = new ForceGraph(el);
      let dashedDrawn = false;
      g.backgroundColor("rgba(0,0,0,0)")
        .nodeId("id")
        .nodeRelSize(S.nodeRelSize)
        .nodeVal((n: PlacedNode) => n.val)
        .nodeLabel((n: PlacedNode) => nodeTooltip(n, paint.current?.data.mode ?? "instance", texts.current))
        .linkColor((l: PlacedLink) => l.colour)
        .linkWidth((l: PlacedLink) => l.width)
        .linkLabel((l: PlacedLink) => escapeHtml(linkText(l, paint.current?.data.mode ?? "instance", texts.current)))
        // the inferred links are left to one dashed pass, drawn at the first of them each frame
        .linkCanvasObjectMode((l: PlacedLink) => l.paint)
        .linkCanvasObject((_l: PlacedLink, ctx: CanvasRenderingContext2D, zoom: number) => {
          if (dashedDrawn || !paint.current) return;
          dashedDrawn = true;
          drawDashed(paint.current, ctx, zoom);
        })
        .onRenderFramePre(() => {
          dashedDrawn = false;
        })
        .onRenderFramePost((ctx: CanvasRenderingContext2D, zoom: number) => {
          if (paint.current) drawOver(paint.current, ctx, zoom, texts.current);
        })
        .onNodeClick((n: PlacedNode) => select.current(n.id))
        .onBackgroundClick(() => select.current(null))
        .onEngineStop(() => {
          if (!fitPending.current || touched.current) return;
          fitPending.current = false;
          g.zoomToFit(S.fitMs, S.fitPadding);
        });
      g.d3Force("charge")?.strength(S.charge).distanceMax(S.chargeDistanceMax);
      g.d3Force("link")?.distance(S.linkDistance);
      // a press (drag, pan, pick) or a wheel turn over the canvas is the user's move
      const touch = () => void (touched.current = true);
      el.addEventListener("pointerdown", touch, true);
      el.addEventListener("wheel", touch, { capture: true, passive: true });
      const size = () => g.width(el.clientWidth).height(el.clientHeight);
      size();
      observer = new ResizeObserver(size);
      observer.observe(el);
      fg.current = g;
      controls.current = {
        zoomBy: (f) => g.zoom(g.zoom() * f, S.zoomStepMs),
        fit: () => g.zoomToFit(S.fitMs, S.fitPadding),
        centreOn: (id) => {
          touched.current = true;
          const n = shown.current?.data.nodes.find((m) => m.id === id);
          if (n?.x == null || n.y == null) return;
          g.centerAt(n.x, n.y, S.pickMs);
          g.zoom(S.pickZoom, S.pickMs);
        },
      };
      show(g, shown, paint, latest.current.graph, latest.current.selected, fitPending);
      setReady(true);
    });
    return () => {
      live = false;
      observer?.disconnect();
      fg.current?._destructor?.();
      fg.current = null;
      shown.current = null;
      paint.current = null;
      controls.current = null;
    };
  }, [controls]);

  useEffect(() => {
    if (ready && fg.current) show(fg.current, shown, paint, graph, selected, fitPending);
  }, [ready, graph, selected]);

  return (
    <div className="orv-graph__canvas" data-ready={ready ? "true" : "false"}>
      {/* the renderer owns this element's children */}
      <div className="orv-graph__host" ref={box} />
      {ready ? null : <div className="orv-graph__empty">{t("graph.loading.graph")}</div>}
    </div>
  );
}
