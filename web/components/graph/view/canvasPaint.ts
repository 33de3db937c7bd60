// What the canvas hands the renderer and draws over its frame. The renderer gets its own copies of
// the nodes and links carrying their drawing values (value, radius, colour, width), worked out
// once per data or selection change, so its per-frame accessors only read fields. The dashed
// (inferred) links, the arrows and the texts are drawn here in batched passes culled to the
// visible part of the canvas.
import {
  GRAPH_STYLE as S,
  highlightSet,
  labelColour,
  linkColour,
  linkText,
  nodeColour,
  nodeLabelText,
  nodeValue,
  showsLabel,
  touches,
  type GraphMode,
  type ViewGraph,
  type ViewLink,
  type ViewNode,
} from "@/lib/graph";
import type { TFunction } from "@/lib/i18n";

export interface PlacedNode extends ViewNode {
  x?: number;
  y?: number;
  val: number;
  r: number;
  colour: string;
}

export interface PlacedLink extends ViewLink {
  source: string | PlacedNode;
  target: string | PlacedNode;
  colour: string;
  width: number;
  arrow: number;
  /** "replace" for inferred links: the renderer leaves them to the dashed pass. */
  paint: "replace" | undefined;
}

export interface RendererData {
  mode: GraphMode;
  nodes: PlacedNode[];
  links: PlacedLink[];
  /** The inferred links among `links`. */
  inferred: PlacedLink[];
}

/** Links of one colour, width and arrow length, drawn in one pass. */
interface Batch {
  colour: string;
  width: number;
  arrow: number;
  links: PlacedLink[];
}

/** The drawing state of one data set under one selection. */
export interface Paint {
  data: RendererData;
  selected: string | null;
  lit: Set<string> | null;
  arrows: Batch[];
  dashed: Batch[];
}

/**
 * The renderer's copies of the view's nodes and links (it places and links them itself), every
 * field named so that all copies share one shape.
 */
export function rendererData(graph: ViewGraph): RendererData {
  const { mode } = graph;
  const nodes: PlacedNode[] = new Array(graph.nodes.length);
  for (let i = 0; i < nodes.length; i++) {
    const n = graph.nodes[i];
    const val = nodeValue(n, mode);
    nodes[i] = {
      id: n.id,
      name: n.name,
      degree: n.degree,
      entity: n.entity,
      objectType: n.objectType,
      propCount: n.propCount,
      icon: n.icon,
      val,
      r: Math.sqrt(val) * S.nodeRelSize,
      colour: "",
    };
  }
  const links: PlacedLink[] = new Array(graph.links.length);
  const inferred: PlacedLink[] = [];
  for (let i = 0; i < links.length; i++) {
    const l = graph.links[i];
    const placed: PlacedLink = {
      from: l.from,
      to: l.to,
      source: l.from,
      target: l.to,
      text: l.text,
      inferred: l.inferred,
      rule: l.rule,
      cardinality: l.cardinality,
      colour: S.link,
      width: 1,
      arrow: 3,
      paint: l.inferred ? "replace" : undefined,
    };
    links[i] = placed;
    if (l.inferred) inferred.push(placed);
  }
  return { mode, nodes, links, inferred };
}

function batch(batches: Batch[], l: PlacedLink): void {
  const b = batches.find((x) => x.colour === l.colour && x.width === l.width);
  if (b) b.links.push(l);
  else batches.push({ colour: l.colour, width: l.width, arrow: l.arrow, links: [l] });
}

/** Sets every node's and link's drawing values for `selected` and groups the links to draw. */
export function applySelection(data: RendererData, selected: string | null): Paint {
  const { mode } = data;
  const lit = highlightSet(data, selected);
  for (const n of data.nodes) n.colour = nodeColour(n, mode, !lit || lit.has(n.id));
  if (selected == null) {
    // every link alike
    for (const l of data.links) {
      l.colour = S.link;
      l.width = 1;
      l.arrow = 3;
    }
    const all = (links: PlacedLink[]): Batch[] => [{ colour: S.link, width: 1, arrow: 3, links }];
    return { data, selected, lit, arrows: all(data.links), dashed: all(data.inferred) };
  }
  const arrows: Batch[] = [];
  const dashed: Batch[] = [];
  for (const l of data.links) {
    const near = touches(l, selected);
    l.colour = linkColour(l, selected);
    l.width = near ? 2 : 1;
    l.arrow = near ? 5 : 3;
    batch(arrows, l);
    if (l.inferred) batch(dashed, l);
  }
  return { data, selected, lit, arrows, dashed };
}

interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The visible part of the canvas in graph units, with `margin` screen pixels around it. */
function visibleBox(ctx: CanvasRenderingContext2D, margin: number): Box {
  const m = ctx.getTransform();
  const { width, height } = ctx.canvas;
  const xa = (-margin - m.e) / m.a;
  const xb = (width + margin - m.e) / m.a;
  const ya = (-margin - m.f) / m.d;
  const yb = (height + margin - m.f) / m.d;
  return { x0: Math.min(xa, xb), x1: Math.max(xa, xb), y0: Math.min(ya, yb), y1: Math.max(ya, yb) };
}

const inside = (b: Box, x: number, y: number) => x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1;

/**
 * The part of the segment a→b inside the box, as fractions [t0, t1] of its length, or null
 * (Liang–Barsky).
 */
function clip(b: Box, ax: number, ay: number, dx: number, dy: number): [number, number] | null {
  let t0 = 0;
  let t1 = 1;
  const edges: [number, number][] = [
    [-dx, ax - b.x0],
    [dx, b.x1 - ax],
    [-dy, ay - b.y0],
    [dy, b.y1 - ay],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return null;
      continue;
    }
    const t = q / p;
    if (p < 0) {
      if (t > t1) return null;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return null;
      if (t < t1) t1 = t;
    }
  }
  return [t0, t1];
}

const DASH_PERIOD = S.dash[0] + S.dash[1];
/** The share of a dashed line that is ink. */
const DASH_INK = S.dash[0] / DASH_PERIOD;
const LINKS_A_PATH = 256;

/**
 * The inferred links, dashed, in the renderer's link pass (under the nodes). Each is drawn only
 * where it crosses the visible part, starting on a whole dash period from its source so the
 * dashes keep their places as the view pans. Zoomed out so far that a dash is under a pixel, the
 * dashes would blur into an even line: they are drawn as that line, solid at the dashes' share of
 * ink, which the rasteriser does in a fraction of the time.
 */
export function drawDashed(p: Paint, ctx: CanvasRenderingContext2D, zoom: number): void {
  const box = visibleBox(ctx, 10);
  const blurred = S.dash[0] * Math.abs(ctx.getTransform().a) < 1;
  if (blurred) ctx.globalAlpha *= DASH_INK;
  else ctx.setLineDash(S.dash as unknown as number[]);
  for (const { colour, width, links } of p.dashed) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = width / zoom;
    ctx.beginPath();
    let inPath = 0;
    for (const l of links) {
      const a = l.source as PlacedNode;
      const b = l.target as PlacedNode;
      if (a.x == null || a.y == null || b.x == null || b.y == null) continue;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const part = clip(box, a.x, a.y, dx, dy);
      if (!part) continue;
      const len = Math.sqrt(dx * dx + dy * dy);
      const from = len > 0 && !blurred ? (Math.floor((part[0] * len) / DASH_PERIOD) * DASH_PERIOD) / len : part[0];
      ctx.moveTo(a.x + dx * from, a.y + dy * from);
      ctx.lineTo(a.x + dx * part[1], a.y + dy * part[1]);
      if (++inPath === LINKS_A_PATH) {
        ctx.stroke();
        ctx.beginPath();
        inPath = 0;
      }
    }
    if (inPath > 0) ctx.stroke();
  }
  if (blurred) ctx.globalAlpha /= DASH_INK;
  else ctx.setLineDash([]);
}

const ARROW_WIDTH_RATIO = 1.6;
const ARROW_NOTCH = 0.2;
const ARROWS_A_PATH = 256;

/**
 * The arrows at the links' target ends, a few hundred a path (one path of tens of thousands fills
 * far slower). Zoomed out until an arrow is no wider than its line, it lies within the line's own
 * pixels in the line's colour and is not drawn; under two pixels long it is a plain triangle, as
 * its notch could not be seen.
 */
function drawArrows(p: Paint, ctx: CanvasRenderingContext2D, box: Box, zoom: number): void {
  const scale = Math.abs(ctx.getTransform().a);
  for (const { colour, width, arrow, links } of p.arrows) {
    if (arrow / ARROW_WIDTH_RATIO <= width / zoom) continue;
    ctx.fillStyle = colour;
    ctx.beginPath();
    let inPath = 0;
    for (const l of links) {
      const a = l.source as PlacedNode;
      const b = l.target as PlacedNode;
      if (a.x == null || a.y == null || b.x == null || b.y == null || !inside(box, b.x, b.y)) continue;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len = Math.sqrt(dx * dx + dy * dy);
      if (len === 0) continue;
      const ux = dx / len;
      const uy = dy / len;
      const head = len - b.r;
      const hx = a.x + ux * head;
      const hy = a.y + uy * head;
      const tx = hx - ux * arrow;
      const ty = hy - uy * arrow;
      const half = arrow / ARROW_WIDTH_RATIO / 2;
      ctx.moveTo(hx, hy);
      ctx.lineTo(tx - uy * half, ty + ux * half);
      if (arrow * scale >= 2) ctx.lineTo(hx - ux * arrow * (1 - ARROW_NOTCH), hy - uy * arrow * (1 - ARROW_NOTCH));
      ctx.lineTo(tx + uy * half, ty - ux * half);
      if (++inPath === ARROWS_A_PATH) {
        ctx.fill();
        ctx.beginPath();
        inPath = 0;
      }
    }
    if (inPath > 0) ctx.fill();
  }
}

/**
 * What is drawn over the renderer's frame: the arrows at the links' target ends, the node labels
 * by the label rule and the texts of the selected links.
 */
export function drawOver(p: Paint, ctx: CanvasRenderingContext2D, zoom: number, t: TFunction): void {
  const { mode, nodes, links } = p.data;
  const { selected, lit } = p;
  const box = visibleBox(ctx, 40);
  drawArrows(p, ctx, box, zoom);

  ctx.font = `${Math.max(11 / zoom, 2)}px sans-serif`;
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  for (const n of nodes) {
    if (n.x == null || n.y == null || !inside(box, n.x, n.y) || !showsLabel(n, mode, nodes.length, zoom, lit)) continue;
    ctx.fillStyle = labelColour(n, selected, lit);
    ctx.fillText(nodeLabelText(n, mode), n.x, n.y + 7);
  }

  if (selected == null) return;
  const size = Math.max(9 / zoom, 1.5);
  ctx.font = `${size}px sans-serif`;
  ctx.textBaseline = "middle";
  for (const l of links) {
    if (!touches(l, selected)) continue;
    const a = l.source as PlacedNode;
    const b = l.target as PlacedNode;
    if (a.x == null || a.y == null || b.x == null || b.y == null) continue;
    const text = linkText(l, mode, t, false);
    const x = (a.x + b.x) / 2;
    const y = (a.y + b.y) / 2;
    const tw = ctx.measureText(text).width + size * 0.6;
    ctx.fillStyle = "rgba(255,255,255,0.85)";
    ctx.fillRect(x - tw / 2, y - size * 0.7, tw, size * 1.4);
    ctx.fillStyle = S.linkLabel;
    ctx.fillText(text, x, y);
  }
}
