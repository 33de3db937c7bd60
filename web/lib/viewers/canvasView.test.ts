import { describe, expect, it } from "vitest";

import type { CanvasEdge, CanvasNode } from "./canvas";
import { canvasCentre, fitCanvas, movedNodeTo, routeCanvasEdge, canvasScalePercent, zoomCanvasAt } from "./canvasView";

const node = (id: string, x: number, y: number, width = 100, height = 50): CanvasNode => ({ id, type: "text", x, y, width, height });
const stage = { width: 880, height: 580 };

describe("fitting", () => {
  it("puts an empty board's origin at the stage centre at scale 1", () => {
    expect(fitCanvas([], stage)).toEqual({ x: 440, y: 290, scale: 1 });
  });

  it.each([
    // box 1600 × 500: (880 − 80) / 1600 = 0.5 beats (580 − 80) / 500 = 1
    ["scales a wide board to the stage's width", [node("a", -200, 100, 600, 100), node("b", 1200, 500, 200, 100)], 0.5],
    ["never enlarges a small board", [node("a", 10, 10)], 1],
    ["stops at a tenth", [node("a", 0, 0, 100_000, 10)], 0.1],
    ["counts a missing size as 0", [{ id: "p", type: "text", x: 40, y: 40 }], 1],
  ])("%s and centres its box", (_case, nodes: CanvasNode[], scale) => {
    const view = fitCanvas(nodes, stage);
    expect(view.scale).toBeCloseTo(scale);
    const minX = Math.min(...nodes.map((n) => n.x));
    const maxX = Math.max(...nodes.map((n) => n.x + (n.width ?? 0)));
    const minY = Math.min(...nodes.map((n) => n.y));
    const maxY = Math.max(...nodes.map((n) => n.y + (n.height ?? 0)));
    expect(canvasCentre(view, stage).x).toBeCloseTo((minX + maxX) / 2);
    expect(canvasCentre(view, stage).y).toBeCloseTo((minY + maxY) / 2);
  });

  it("is at a tenth on a stage smaller than its margin", () => {
    expect(fitCanvas([node("a", 0, 0)], { width: 50, height: 50 }).scale).toBe(0.1);
  });
});

describe("wheel zoom", () => {
  const view = { x: 100, y: 50, scale: 1 };
  const pointer = { x: 300, y: 200 };
  const boardAt = (v: typeof view) => ({ x: (pointer.x - v.x) / v.scale, y: (pointer.y - v.y) / v.scale });

  it.each([
    ["in", -120, 1.1],
    ["out", 3, 1 / 1.1],
  ])("steps %s by 1.1 and keeps the point under the pointer", (_case, deltaY, scale) => {
    const next = zoomCanvasAt(view, pointer, deltaY);
    expect(next.scale).toBeCloseTo(scale);
    expect(boardAt(next).x).toBeCloseTo(boardAt(view).x);
    expect(boardAt(next).y).toBeCloseTo(boardAt(view).y);
  });

  it.each([
    [2.9, -1, 3],
    [0.105, 1, 0.1],
  ])("keeps the scale between 0.1 and 3 (%s)", (scale, deltaY, clamped) => {
    expect(zoomCanvasAt({ ...view, scale }, pointer, deltaY).scale).toBe(clamped);
  });

  it("shows the scale as a whole percentage", () => {
    expect(canvasScalePercent({ x: 0, y: 0, scale: 1.1 ** 3 })).toBe("133%");
  });
});

it.each([
  [1, 10, 5, { x: 20, y: 25 }],
  [0.5, 11, -3, { x: 32, y: 14 }],
  [3, 1, 1, { x: 10, y: 20 }],
])("a drag at scale %s by (%s, %s) moves the node to whole units", (scale, dx, dy, to) => {
  expect(movedNodeTo({ x: 10, y: 20 }, dx, dy, scale)).toEqual(to);
});

describe("edges", () => {
  const lower = node("lower", 0, 300);
  const byId = (...nodes: CanvasNode[]) => new Map(nodes.map((n) => [n.id, n]));
  const edge = (fromNode: string, toNode: string, extra: Partial<CanvasEdge> = {}): CanvasEdge => ({ id: "e", fromNode, toNode, ...extra });

  it.each([
    ["directly above", node("other", 0, 0), "top", "bottom"],
    ["directly below", node("other", 0, 600), "bottom", "top"],
    ["to the right", node("other", 400, 300), "right", "left"],
    ["to the left, a little up", node("other", -400, 250), "left", "right"],
    ["diagonal, a tie", node("other", 300, 0), "top", "bottom"],
  ])("from a node to one %s run from its %s side to the other's %s", (_case, other, fromSide, toSide) => {
    const route = routeCanvasEdge(edge("lower", "other"), byId(lower, other))!;
    expect([route.fromSide, route.toSide]).toEqual([fromSide, toSide]);
  });

  it("joins the middles of the sides with control points 70 units out, the head at the target", () => {
    const upper = node("upper", 0, 0);
    const route = routeCanvasEdge(edge("lower", "upper"), byId(lower, upper))!;
    expect(route).toMatchObject({
      from: { x: 50, y: 300 },
      to: { x: 50, y: 50 },
      c1: { x: 50, y: 230 },
      c2: { x: 50, y: 120 },
      mid: { x: 50, y: 175 },
    });
    expect(route.path).toBe("M 50 300 C 50 230, 50 120, 50 50");
    expect(route.arrow).toBe("50,50 45,60 55,60");
  });

  it("takes the sides it is given", () => {
    const route = routeCanvasEdge(edge("lower", "upper", { fromSide: "left", toSide: "left" }), byId(lower, node("upper", 0, 0)))!;
    expect(route).toMatchObject({ from: { x: 0, y: 325 }, to: { x: 0, y: 25 }, c1: { x: -70, y: 325 }, c2: { x: -70, y: 25 } });
  });

  it.each([
    ["its source", edge("gone", "lower")],
    ["its target", edge("lower", "gone")],
  ])("is not drawn without %s", (_case, e) => {
    expect(routeCanvasEdge(e, byId(lower))).toBeNull();
  });
});
