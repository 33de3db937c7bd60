// Where the editor draws a sheet: the visible topics placed in one of six structures on their
// measured sizes, the box around them for fitting, the connectors between parents and children,
// and the geometry of the view (fit, zoom at a point, spatial moves of the selection).
import { type Structure, type Topic, taskOf, type TopicRef } from "./model";

export interface Size {
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

/** Which way a topic's children run from it. */
export type Side = "right" | "left" | "down" | "radial";

export interface Placed {
  topic: Topic;
  /** Top-left corner and size, in canvas units. */
  x: number;
  y: number;
  w: number;
  h: number;
  depth: number;
  parentId: string | null;
  /** The side of the parent this topic hangs on (the root: where its children go, "right" for map). */
  side: Side;
}

export interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface SheetLayout {
  /** Every visible topic, parents before their children. */
  placed: Placed[];
  byId: Map<string, Placed>;
  box: Box;
}

/** A topic's size until it has been measured. */
export const DEFAULT_TOPIC_SIZE: Size = { w: 120, h: 34 };
export const COLUMN_GAP = 56;
export const SIBLING_GAP_V = 14;
export const ROW_GAP = 50;
export const SIBLING_GAP_H = 26;
export const RING = 190;

export interface VisibleOptions {
  /** Completed topics are shown (the default). */
  showCompleted?: boolean;
  /** The open reminders the host knows of; without them a reminder link does not make a topic completed. */
  openReminders?: ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;
}

const hasKey = (m: VisibleOptions["openReminders"], id: string) => (m instanceof Map ? m.has(id) : Object.prototype.hasOwnProperty.call(m ?? {}, id));

/** A checked task, or a topic whose reminder links all point at reminders no longer open. */
export function isCompleted(topic: Topic, openReminders?: VisibleOptions["openReminders"]): boolean {
  if (taskOf(topic.title)?.checked) return true;
  if (!openReminders) return false;
  const reminders = (topic.refs ?? []).filter((r): r is Extract<TopicRef, { kind: "reminder" }> => r.kind === "reminder");
  return reminders.length > 0 && !reminders.some((r) => hasKey(openReminders, r.id));
}

/** The children drawn under a topic: none when folded; without completed ones when they are hidden. */
export function visibleChildren(topic: Topic, options: VisibleOptions = {}): Topic[] {
  if (topic.collapsed || topic.children.length === 0) return [];
  if (options.showCompleted !== false) return topic.children;
  return topic.children.filter((c) => !isCompleted(c, options.openReminders));
}

type SizeOf = (id: string) => Size;

/** Lays a sheet out: the root's centre at the origin. */
export function layoutSheet(root: Topic, structure: Structure, sizeOf: SizeOf, options: VisibleOptions = {}): SheetLayout {
  const kids = new Map<string, Topic[]>();
  const childrenOf = (t: Topic) => {
    let k = kids.get(t.id);
    if (!k) kids.set(t.id, (k = visibleChildren(t, options)));
    return k;
  };
  const placed: Placed[] = [];
  const size = (t: Topic) => sizeOf(t.id);
  const rs = size(root);
  const put = (topic: Topic, x: number, y: number, depth: number, parentId: string | null, side: Side) => {
    const s = size(topic);
    placed.push({ topic, x, y, w: s.w, h: s.h, depth, parentId, side });
  };

  if (structure === "org-down") {
    const widths = new Map<string, number>();
    const blockW = (t: Topic): number => {
      const cs = childrenOf(t);
      const sum = cs.reduce((a, c) => a + blockW(c), 0) + SIBLING_GAP_H * Math.max(0, cs.length - 1);
      const w = Math.max(size(t).w, sum);
      widths.set(t.id, w);
      return w;
    };
    blockW(root);
    const place = (t: Topic, cx: number, top: number, depth: number, parentId: string | null) => {
      const s = size(t);
      put(t, cx - s.w / 2, top, depth, parentId, "down");
      const cs = childrenOf(t);
      if (cs.length === 0) return;
      const total = cs.reduce((a, c) => a + widths.get(c.id)!, 0) + SIBLING_GAP_H * (cs.length - 1);
      let left = cx - total / 2;
      for (const c of cs) {
        const bw = widths.get(c.id)!;
        place(c, left + bw / 2, top + s.h + ROW_GAP, depth + 1, t.id);
        left += bw + SIBLING_GAP_H;
      }
    };
    place(root, 0, -rs.h / 2, 0, null);
  } else if (structure === "radial") {
    const leaves = new Map<string, number>();
    const count = (t: Topic): number => {
      const cs = childrenOf(t);
      const n = cs.length === 0 ? 1 : cs.reduce((a, c) => a + count(c), 0);
      leaves.set(t.id, n);
      return n;
    };
    count(root);
    put(root, -rs.w / 2, -rs.h / 2, 0, null, "radial");
    const spread = (t: Topic, from: number, to: number, depth: number) => {
      const cs = childrenOf(t);
      const total = cs.reduce((a, c) => a + leaves.get(c.id)!, 0);
      let a = from;
      for (const c of cs) {
        const share = ((to - from) * leaves.get(c.id)!) / total;
        const mid = a + share / 2;
        const r = RING * (depth + 1);
        const s = size(c);
        put(c, Math.cos(mid) * r - s.w / 2, Math.sin(mid) * r - s.h / 2, depth + 1, t.id, "radial");
        spread(c, a, a + share, depth + 1);
        a += share;
      }
    };
    spread(root, -Math.PI / 2, (3 * Math.PI) / 2, 0);
  } else {
    const heights = new Map<string, number>();
    const blockH = (t: Topic): number => {
      const cs = childrenOf(t);
      const sum = cs.reduce((a, c) => a + blockH(c), 0) + SIBLING_GAP_V * Math.max(0, cs.length - 1);
      const h = Math.max(size(t).h, sum);
      heights.set(t.id, h);
      return h;
    };
    blockH(root);
    // children of `t` (whose box is placed at left x, vertical centre cy) in a column on `side`
    const column = (t: Topic, cs: Topic[], x: number, w: number, cy: number, depth: number, side: "right" | "left") => {
      const total = cs.reduce((a, c) => a + heights.get(c.id)!, 0) + SIBLING_GAP_V * Math.max(0, cs.length - 1);
      let top = cy - total / 2;
      for (const c of cs) {
        const bh = heights.get(c.id)!;
        const s = size(c);
        const cx = side === "right" ? x + w + COLUMN_GAP : x - COLUMN_GAP - s.w;
        put(c, cx, top + bh / 2 - s.h / 2, depth + 1, t.id, side);
        column(c, childrenOf(c), cx, s.w, top + bh / 2, depth + 1, side);
        top += bh + SIBLING_GAP_V;
      }
    };
    const x = -rs.w / 2;
    if (structure === "map") {
      put(root, x, -rs.h / 2, 0, null, "right");
      const right: Topic[] = [];
      const left: Topic[] = [];
      let rh = 0;
      let lh = 0;
      for (const c of childrenOf(root)) {
        const bh = heights.get(c.id)! + SIBLING_GAP_V;
        if (rh <= lh) {
          right.push(c);
          rh += bh;
        } else {
          left.push(c);
          lh += bh;
        }
      }
      column(root, right, x, rs.w, 0, 0, "right");
      column(root, left, x, rs.w, 0, 0, "left");
    } else {
      const side = structure === "logic-left" ? "left" : "right";
      put(root, x, -rs.h / 2, 0, null, side);
      column(root, childrenOf(root), x, rs.w, 0, 0, side);
    }
  }

  const byId = new Map<string, Placed>();
  const box: Box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const p of placed) {
    byId.set(p.topic.id, p);
    box.minX = Math.min(box.minX, p.x);
    box.minY = Math.min(box.minY, p.y);
    box.maxX = Math.max(box.maxX, p.x + p.w);
    box.maxY = Math.max(box.maxY, p.y + p.h);
  }
  return { placed, byId, box };
}

// ---- connectors ----

export type ConnectorStyle = "curve" | "elbow" | "straight";
export const CONNECTOR_STYLES: readonly ConnectorStyle[] = ["curve", "elbow", "straight"];
export const CONNECTOR_KEY = "orvane:mindmap:connector";

/** The device's connector style ("curve" unless another valid one is kept). */
export function readConnectorStyle(storage: Pick<Storage, "getItem"> | null = globalThis.localStorage ?? null): ConnectorStyle {
  try {
    const v = storage?.getItem(CONNECTOR_KEY);
    return CONNECTOR_STYLES.includes(v as ConnectorStyle) ? (v as ConnectorStyle) : "curve";
  } catch {
    return "curve";
  }
}

export function writeConnectorStyle(style: ConnectorStyle, storage: Pick<Storage, "setItem"> | null = globalThis.localStorage ?? null): void {
  try {
    storage?.setItem(CONNECTOR_KEY, style);
  } catch {
    // a full or missing storage keeps the choice for this view only
  }
}

const centre = (b: { x: number; y: number; w: number; h: number }): Point => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });

/** Where the line from the box's centre towards `to` leaves the box. */
export function borderPoint(b: { x: number; y: number; w: number; h: number }, to: Point): Point {
  const c = centre(b);
  const dx = to.x - c.x;
  const dy = to.y - c.y;
  if (dx === 0 && dy === 0) return c;
  const t = Math.min(dx === 0 ? Infinity : b.w / 2 / Math.abs(dx), dy === 0 ? Infinity : b.h / 2 / Math.abs(dy), 1);
  return { x: c.x + dx * t, y: c.y + dy * t };
}

/** The two ends of the connector from `parent` to `child`, and whether it runs in the vertical form. */
export function connectorEnds(parent: Placed, child: Placed): { from: Point; to: Point; vertical: boolean } {
  switch (child.side) {
    case "right":
      return { from: { x: parent.x + parent.w, y: parent.y + parent.h / 2 }, to: { x: child.x, y: child.y + child.h / 2 }, vertical: false };
    case "left":
      return { from: { x: parent.x, y: parent.y + parent.h / 2 }, to: { x: child.x + child.w, y: child.y + child.h / 2 }, vertical: false };
    case "down":
      return { from: { x: parent.x + parent.w / 2, y: parent.y + parent.h }, to: { x: child.x + child.w / 2, y: child.y }, vertical: true };
    case "radial": {
      const from = borderPoint(parent, centre(child));
      const to = borderPoint(child, centre(parent));
      return { from, to, vertical: Math.abs(to.y - from.y) > Math.abs(to.x - from.x) };
    }
  }
}

const n = (v: number) => Math.round(v * 100) / 100;

/** The SVG path of a connector in `style` between two ends. */
export function connectorPath(style: ConnectorStyle, from: Point, to: Point, vertical: boolean): string {
  const start = `M ${n(from.x)} ${n(from.y)}`;
  if (style === "straight") return `${start} L ${n(to.x)} ${n(to.y)}`;
  const mx = (from.x + to.x) / 2;
  const my = (from.y + to.y) / 2;
  if (style === "curve") {
    return vertical
      ? `${start} C ${n(from.x)} ${n(my)}, ${n(to.x)} ${n(my)}, ${n(to.x)} ${n(to.y)}`
      : `${start} C ${n(mx)} ${n(from.y)}, ${n(mx)} ${n(to.y)}, ${n(to.x)} ${n(to.y)}`;
  }
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const r = Math.min(8, Math.abs(dx) / 2, Math.abs(dy) / 2);
  const sx = Math.sign(dx);
  const sy = Math.sign(dy);
  if (vertical) {
    return `${start} V ${n(my - r * sy)} Q ${n(from.x)} ${n(my)} ${n(from.x + r * sx)} ${n(my)} H ${n(to.x - r * sx)} Q ${n(to.x)} ${n(my)} ${n(to.x)} ${n(my + r * sy)} V ${n(to.y)}`;
  }
  return `${start} H ${n(mx - r * sx)} Q ${n(mx)} ${n(from.y)} ${n(mx)} ${n(from.y + r * sy)} V ${n(to.y - r * sy)} Q ${n(mx)} ${n(to.y)} ${n(mx + r * sx)} ${n(to.y)} H ${n(to.x)}`;
}

// ---- the view ----

/** Screen position = canvas position × scale + (x, y), in the stage's pixels. */
export interface Viewport {
  x: number;
  y: number;
  scale: number;
}

export const MIN_SCALE = 0.2;
export const MAX_SCALE = 3;
export const FIT_MAX_SCALE = 1.2;
const FIT_MARGIN = 100;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The view that centres the box on a stage of `stage` pixels, scaled to fit within [0.2, 1.2]. */
export function fitViewport(box: Box, stage: { width: number; height: number }): Viewport {
  if (!Number.isFinite(box.minX)) return { x: stage.width / 2, y: stage.height / 2, scale: 1 };
  const bw = Math.max(1, box.maxX - box.minX);
  const bh = Math.max(1, box.maxY - box.minY);
  const fitted = Math.min((stage.width - FIT_MARGIN) / bw, (stage.height - FIT_MARGIN) / bh);
  const scale = clamp(Number.isFinite(fitted) ? fitted : 1, MIN_SCALE, FIT_MAX_SCALE);
  return { x: stage.width / 2 - ((box.minX + box.maxX) / 2) * scale, y: stage.height / 2 - ((box.minY + box.maxY) / 2) * scale, scale };
}

/** The view scaled by `factor` (the result clamped to [0.2, 3]) with the canvas point under `at` kept in place. */
export function zoomViewport(view: Viewport, at: Point, factor: number): Viewport {
  const scale = clamp(view.scale * factor, MIN_SCALE, MAX_SCALE);
  const cx = (at.x - view.x) / view.scale;
  const cy = (at.y - view.y) / view.scale;
  return { x: at.x - cx * scale, y: at.y - cy * scale, scale };
}

/** The zoom factor of one wheel event: with Control (a touchpad pinch) e^(−deltaY/100), else 1.1 per step in or out. */
export function wheelFactor(deltaY: number, ctrlKey: boolean): number {
  if (ctrlKey) return Math.exp(-deltaY / 100);
  if (deltaY === 0) return 1;
  return deltaY < 0 ? 1.1 : 1 / 1.1;
}

/** The canvas area a stage of `stage` pixels shows, grown by `margin` pixels on every side; everything when the stage has no size yet. */
export function viewRect(view: Viewport, stage: { width: number; height: number }, margin = 200): Box {
  if (stage.width <= 0 || stage.height <= 0) return { minX: -Infinity, minY: -Infinity, maxX: Infinity, maxY: Infinity };
  return {
    minX: (-margin - view.x) / view.scale,
    minY: (-margin - view.y) / view.scale,
    maxX: (stage.width + margin - view.x) / view.scale,
    maxY: (stage.height + margin - view.y) / view.scale,
  };
}

const meets = (r: Box, minX: number, minY: number, maxX: number, maxY: number) =>
  minX <= r.maxX && maxX >= r.minX && minY <= r.maxY && maxY >= r.minY;

/** The topics drawn: those within `rect`, and those in `keep` (selected, edited, dragged) wherever they are. */
export function topicsIn(layout: SheetLayout, rect: Box, keep: ReadonlySet<string>): Placed[] {
  return layout.placed.filter((p) => keep.has(p.topic.id) || meets(rect, p.x, p.y, p.x + p.w, p.y + p.h));
}

/** The children whose connector to their parent may cross `rect` (the box around both ends meets it). */
export function linksIn(layout: SheetLayout, rect: Box): { parent: Placed; child: Placed }[] {
  const out: { parent: Placed; child: Placed }[] = [];
  for (const child of layout.placed) {
    const parent = child.parentId ? layout.byId.get(child.parentId) : undefined;
    if (!parent) continue;
    const minX = Math.min(parent.x, child.x);
    const minY = Math.min(parent.y, child.y);
    const maxX = Math.max(parent.x + parent.w, child.x + child.w);
    const maxY = Math.max(parent.y + parent.h, child.y + child.h);
    if (meets(rect, minX, minY, maxX, maxY)) out.push({ parent, child });
  }
  return out;
}

export type Direction = "up" | "down" | "left" | "right";
const AXES: Record<Direction, Point> = { up: { x: 0, y: -1 }, down: { x: 0, y: 1 }, left: { x: -1, y: 0 }, right: { x: 1, y: 0 } };

/**
 * The topic an arrow key moves the selection to: among the others whose centre lies more than one
 * unit ahead, the one with the least distance ahead plus twice the distance sideways; null for none.
 */
export function spatialNeighbour(layout: SheetLayout, fromId: string, dir: Direction): string | null {
  const from = layout.byId.get(fromId);
  if (!from) return null;
  const c = centre(from);
  const axis = AXES[dir];
  let best: string | null = null;
  let bestScore = Infinity;
  for (const p of layout.placed) {
    if (p === from) continue;
    const d = centre(p);
    const ahead = (d.x - c.x) * axis.x + (d.y - c.y) * axis.y;
    if (ahead <= 1) continue;
    const side = Math.abs((d.x - c.x) * axis.y - (d.y - c.y) * axis.x);
    const score = ahead + 2 * side;
    if (score < bestScore) {
      bestScore = score;
      best = p.topic.id;
    }
  }
  return best;
}

/** The drop target for a topic dragged over `over`: a visible topic outside the dragged subtree `inside`, else none. */
export function dropTarget(over: string | null, inside: ReadonlySet<string>, visible: { has(id: string): boolean }): string | null {
  return over && !inside.has(over) && visible.has(over) ? over : null;
}

// ---- topic look ----

/** Text colour over a fill of six hex digits: dark over a light fill (luminance above 0.6), else white; none for other fills. */
export function contrastText(fill: string | undefined): string | undefined {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(fill ?? "");
  if (!m) return undefined;
  const [r, g, b] = m.slice(1).map((h) => parseInt(h, 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.6 ? "#1a1a1a" : "#ffffff";
}

/** Markers with priority `n` set: any old priority removed; 0, or the priority already set, leaves none. */
export function withPriority(markers: readonly string[] | undefined, n: number): string[] {
  const rest = (markers ?? []).filter((m) => !/^priority-\d$/.test(m));
  const had = (markers ?? []).find((m) => /^priority-\d$/.test(m));
  if (n === 0 || had === `priority-${n}`) return rest;
  return [`priority-${n}`, ...rest];
}

/** The icons a topic can carry, each drawn with the Lucide icon of that name. */
export const TOPIC_ICON_IDS = [
  "LuStar",
  "LuHeart",
  "LuFlag",
  "LuCheck",
  "LuCircleCheck",
  "LuCircleAlert",
  "LuTriangleAlert",
  "LuInfo",
  "LuLightbulb",
  "LuFlame",
  "LuZap",
  "LuTarget",
  "LuBookmark",
  "LuPin",
  "LuBug",
  "LuRocket",
  "LuThumbsUp",
  "LuClock",
  "LuCalendar",
  "LuFolder",
  "LuTag",
  "LuMapPin",
  "LuGift",
  "LuSmile",
] as const;
export type TopicIconId = (typeof TOPIC_ICON_IDS)[number];
