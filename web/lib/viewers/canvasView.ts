// The canvas editor's geometry: the view over the board (fitting, zooming at the pointer, the
// visible centre, moves) and how an edge runs between its nodes.
import type { CanvasEdge, CanvasNode, CanvasSide } from "./canvas";

/** Screen position = board position × scale + (x, y), in the stage's pixels. */
export interface CanvasView {
  x: number;
  y: number;
  scale: number;
}

export interface CanvasSize {
  width: number;
  height: number;
}

export interface CanvasPoint {
  x: number;
  y: number;
}

const FIT_MARGIN = 80;
export const CANVAS_MIN_SCALE = 0.1;
export const CANVAS_MAX_SCALE = 3;
const ZOOM_STEP = 1.1;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The view that shows every node centred on a stage of `stage` (scale at most 1); an empty board has the origin at the centre at scale 1. */
export function fitCanvas(nodes: readonly CanvasNode[], stage: CanvasSize): CanvasView {
  if (nodes.length === 0) return { x: stage.width / 2, y: stage.height / 2, scale: 1 };
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const n of nodes) {
    minX = Math.min(minX, n.x);
    minY = Math.min(minY, n.y);
    maxX = Math.max(maxX, n.x + (n.width ?? 0));
    maxY = Math.max(maxY, n.y + (n.height ?? 0));
  }
  const boxWidth = Math.max(1, maxX - minX);
  const boxHeight = Math.max(1, maxY - minY);
  const fitted = Math.min((stage.width - FIT_MARGIN) / boxWidth, (stage.height - FIT_MARGIN) / boxHeight);
  const scale = clamp(Number.isFinite(fitted) ? fitted : 1, CANVAS_MIN_SCALE, 1);
  return { x: stage.width / 2 - ((minX + maxX) / 2) * scale, y: stage.height / 2 - ((minY + maxY) / 2) * scale, scale };
}

/** One wheel step at `pointer` (stage pixels): in by 1.1 for a wheel turned away (deltaY < 0), out otherwise; the board point under the pointer stays put. */
export function zoomCanvasAt(view: CanvasView, pointer: CanvasPoint, deltaY: number): CanvasView {
  const scale = clamp(deltaY < 0 ? view.scale * ZOOM_STEP : view.scale / ZOOM_STEP, CANVAS_MIN_SCALE, CANVAS_MAX_SCALE);
  const boardX = (pointer.x - view.x) / view.scale;
  const boardY = (pointer.y - view.y) / view.scale;
  return { x: pointer.x - boardX * scale, y: pointer.y - boardY * scale, scale };
}

/** The board point at the middle of the stage. */
export function canvasCentre(view: CanvasView, stage: CanvasSize): CanvasPoint {
  return { x: (stage.width / 2 - view.x) / view.scale, y: (stage.height / 2 - view.y) / view.scale };
}

/** Where a node at `from` lands after the pointer moved (dx, dy) stage pixels: whole board units. */
export function movedNodeTo(from: CanvasPoint, dx: number, dy: number, scale: number): CanvasPoint {
  return { x: Math.round(from.x + dx / scale), y: Math.round(from.y + dy / scale) };
}

/** The scale as a whole percentage. */
export const canvasScalePercent = (view: CanvasView): string => `${Math.round(view.scale * 100)}%`;

const centreOf = (n: CanvasNode): CanvasPoint => ({ x: n.x + (n.width ?? 0) / 2, y: n.y + (n.height ?? 0) / 2 });

/** The side of `node` that faces `other`: the axis with the larger difference between the centres decides, a tie goes to top or bottom. */
export function canvasFacingSide(node: CanvasNode, other: CanvasNode): CanvasSide {
  const a = centreOf(node);
  const b = centreOf(other);
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? "right" : "left";
  return dy > 0 ? "bottom" : "top";
}

const NORMALS: Record<CanvasSide, CanvasPoint> = { top: { x: 0, y: -1 }, bottom: { x: 0, y: 1 }, left: { x: -1, y: 0 }, right: { x: 1, y: 0 } };

/** The middle of one side of a node. */
export function canvasSideMiddle(n: CanvasNode, side: CanvasSide): CanvasPoint {
  const w = n.width ?? 0;
  const h = n.height ?? 0;
  switch (side) {
    case "top":
      return { x: n.x + w / 2, y: n.y };
    case "bottom":
      return { x: n.x + w / 2, y: n.y + h };
    case "left":
      return { x: n.x, y: n.y + h / 2 };
    case "right":
      return { x: n.x + w, y: n.y + h / 2 };
  }
}

const CONTROL_REACH = 70;
const ARROW_LENGTH = 10;
const ARROW_HALF_WIDTH = 5;

export interface CanvasEdgeRoute {
  fromSide: CanvasSide;
  toSide: CanvasSide;
  from: CanvasPoint;
  to: CanvasPoint;
  /** The cubic Bézier's control points, 70 units out from each end along its side's normal. */
  c1: CanvasPoint;
  c2: CanvasPoint;
  /** The SVG path of the curve. */
  path: string;
  /** The arrow head at the target end, as SVG polygon points. */
  arrow: string;
  /** Where the label goes: the midpoint of the two ends. */
  mid: CanvasPoint;
}

const out = (p: CanvasPoint, side: CanvasSide, by: number): CanvasPoint => ({ x: p.x + NORMALS[side].x * by, y: p.y + NORMALS[side].y * by });

/** How an edge runs between its nodes; null when either node is missing. */
export function routeCanvasEdge(edge: CanvasEdge, byId: ReadonlyMap<string, CanvasNode>): CanvasEdgeRoute | null {
  const a = byId.get(edge.fromNode);
  const b = byId.get(edge.toNode);
  if (!a || !b) return null;
  const fromSide = edge.fromSide ?? canvasFacingSide(a, b);
  const toSide = edge.toSide ?? canvasFacingSide(b, a);
  const from = canvasSideMiddle(a, fromSide);
  const to = canvasSideMiddle(b, toSide);
  const c1 = out(from, fromSide, CONTROL_REACH);
  const c2 = out(to, toSide, CONTROL_REACH);
  // the head points into the target, against its side's normal
  const base = out(to, toSide, ARROW_LENGTH);
  const n = NORMALS[toSide];
  const wing = (s: number) => `${base.x - n.y * ARROW_HALF_WIDTH * s},${base.y + n.x * ARROW_HALF_WIDTH * s}`;
  return {
    fromSide,
    toSide,
    from,
    to,
    c1,
    c2,
    path: `M ${from.x} ${from.y} C ${c1.x} ${c1.y}, ${c2.x} ${c2.y}, ${to.x} ${to.y}`,
    arrow: `${to.x},${to.y} ${wing(1)} ${wing(-1)}`,
    mid: { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 },
  };
}
