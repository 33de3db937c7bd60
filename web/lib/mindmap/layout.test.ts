import { describe, expect, it } from "vitest";

import {
  connectorPath,
  contrastText,
  dropTarget,
  fitViewport,
  layoutSheet,
  linksIn,
  spatialNeighbour,
  type Structure,
  type Topic,
  visibleChildren,
  walkTopics,
  wheelFactor,
  topicsIn,
  viewRect,
  withPriority,
  zoomViewport,
} from "./index";

const topic = (id: string, children: Topic[] = [], extra: Partial<Topic> = {}): Topic => ({ id, title: id, children, ...extra });
const TREE = topic("R", [topic("A", [topic("A1")]), topic("B")]);
const SIZES: Record<string, { w: number; h: number }> = { R: { w: 100, h: 40 }, A: { w: 60, h: 20 }, A1: { w: 50, h: 20 }, B: { w: 60, h: 30 } };
const sizeOf = (id: string) => SIZES[id];
const corners = (structure: Structure, root = TREE) => {
  const l = layoutSheet(root, structure, sizeOf);
  return Object.fromEntries(l.placed.map((p) => [p.topic.id, [Math.round(p.x), Math.round(p.y)]]));
};

describe("layout", () => {
  it.each<[Structure, Record<string, [number, number]>]>([
    ["logic-right", { R: [-50, -20], A: [106, -32], A1: [222, -32], B: [106, 2] }],
    ["tree-right", { R: [-50, -20], A: [106, -32], A1: [222, -32], B: [106, 2] }],
    ["logic-left", { R: [-50, -20], A: [-166, -32], A1: [-272, -32], B: [-166, 2] }],
    ["org-down", { R: [-50, -20], A: [-73, 70], A1: [-68, 140], B: [13, 70] }],
    // the first child goes right, the second left (the right side is then taller)
    ["map", { R: [-50, -20], A: [106, -10], A1: [222, -10], B: [-166, -15] }],
    // one leaf each: A takes the right half of the circle, B the left; rings of 190
    ["radial", { R: [-50, -20], A: [160, -10], A1: [355, -10], B: [-220, -15] }],
  ])("places a small tree in %s", (structure, expected) => {
    expect(corners(structure)).toEqual(expected);
  });

  it("gives each radial child a share of the circle in proportion to its leaves, from the top", () => {
    const root = topic("R", [topic("X", [topic("x1"), topic("x2"), topic("x3")]), topic("Y")]);
    const l = layoutSheet(root, "radial", () => ({ w: 0, h: 0 }));
    const angle = (id: string) => {
      const p = l.byId.get(id)!;
      return Math.atan2(p.y, p.x);
    };
    expect(angle("X")).toBeCloseTo(Math.PI / 4); // three quarters of the circle from −π/2
    expect(angle("Y")).toBeCloseTo((5 * Math.PI) / 4 - 2 * Math.PI);
    expect(Math.hypot(l.byId.get("x2")!.x, l.byId.get("x2")!.y)).toBeCloseTo(380);
    expect(angle("x2")).toBeCloseTo(Math.PI / 4);
  });

  it("leaves out folded children and, with completed hidden, checked tasks with their subtrees; the box covers what is shown", () => {
    const root = topic("R", [topic("[x] done", [topic("under")]), topic("open"), topic("F", [topic("hidden")], { collapsed: true })]);
    const ids = (l: ReturnType<typeof layoutSheet>) => l.placed.map((p) => p.topic.id);
    expect(ids(layoutSheet(root, "logic-right", () => ({ w: 10, h: 10 })))).toEqual(["R", "[x] done", "under", "open", "F"]);
    const hidden = layoutSheet(root, "logic-right", () => ({ w: 10, h: 10 }), { showCompleted: false });
    expect(ids(hidden)).toEqual(["R", "open", "F"]);
    expect(hidden.box).toEqual({ minX: -5, minY: -17, maxX: 71, maxY: 17 });
    // a topic whose only reminder is no longer open is completed; without the host's list it is not
    const rem = topic("rem", [], { refs: [{ kind: "reminder", id: "r1" }] });
    expect(visibleChildren(topic("R", [rem]), { showCompleted: false, openReminders: {} })).toEqual([]);
    expect(visibleChildren(topic("R", [rem]), { showCompleted: false, openReminders: { r1: {} } })).toEqual([rem]);
    expect(visibleChildren(topic("R", [rem]), { showCompleted: false })).toEqual([rem]);
  });

  it.each<[string, string, "up" | "down" | "left" | "right", string | null]>([
    ["the root to the right: the nearer in line wins", "R", "right", "B"],
    ["down from a sibling", "A", "down", "B"],
    ["down from a grandchild", "A1", "down", "B"],
    ["up from the top topic", "A", "up", null],
    ["left back to the parent", "A", "left", "R"],
    ["right to the child", "A", "right", "A1"],
  ])("moves the selection spatially: %s", (_, from, dir, to) => {
    expect(spatialNeighbour(layoutSheet(TREE, "logic-right", sizeOf), from, dir)).toBe(to);
  });

  it("offers as drop targets only visible topics outside the dragged subtree", () => {
    const a = TREE.children[0];
    const inside = new Set([...walkTopics(a)].map((t) => t.id));
    const visible = layoutSheet(TREE, "logic-right", sizeOf).byId;
    expect(["R", "A", "A1", "B", "gone", null].map((over) => dropTarget(over, inside, visible))).toEqual(["R", null, null, "B", null, null]);
  });
});

describe("connectors", () => {
  it.each([
    ["straight", false, "M 0 0 L 100 40"],
    ["curve", false, "M 0 0 C 50 0, 50 40, 100 40"],
    ["curve", true, "M 0 0 C 0 20, 100 20, 100 40"],
    ["elbow", false, "M 0 0 H 42 Q 50 0 50 8 V 32 Q 50 40 58 40 H 100"],
    ["elbow", true, "M 0 0 V 12 Q 0 20 8 20 H 92 Q 100 20 100 28 V 40"],
  ] as const)("draws %s (vertical %s)", (style, vertical, path) => {
    expect(connectorPath(style, { x: 0, y: 0 }, { x: 100, y: 40 }, vertical)).toBe(path);
  });

  it("rounds an elbow's corners by at most half the distance across", () => {
    expect(connectorPath("elbow", { x: 0, y: 0 }, { x: 100, y: 6 }, false)).toBe("M 0 0 H 47 Q 50 0 50 3 V 3 Q 50 6 53 6 H 100");
  });
});

describe("the view", () => {
  it("fits the box with a margin, the scale kept within [0.2, 1.2]", () => {
    const stage = { width: 1100, height: 600 };
    expect(fitViewport({ minX: 0, minY: 0, maxX: 500, maxY: 250 }, stage)).toEqual({ x: 250, y: 150, scale: 1.2 });
    expect(fitViewport({ minX: -1000, minY: -50, maxX: 1000, maxY: 50 }, stage)).toEqual({ x: 550, y: 300, scale: 0.5 });
    expect(fitViewport({ minX: 0, minY: 0, maxX: 100_000, maxY: 10 }, stage).scale).toBe(0.2);
  });

  it("zooms at a point within [0.2, 3]; the wheel with Control by e^(−deltaY/100), else 1.1 a step", () => {
    expect(zoomViewport({ x: 0, y: 0, scale: 1 }, { x: 100, y: 100 }, 2)).toEqual({ x: -100, y: -100, scale: 2 });
    expect(zoomViewport({ x: 0, y: 0, scale: 2.9 }, { x: 0, y: 0 }, 2).scale).toBe(3);
    expect(zoomViewport({ x: 0, y: 0, scale: 0.25 }, { x: 0, y: 0 }, 0.5).scale).toBe(0.2);
    expect(wheelFactor(-50, true)).toBeCloseTo(Math.exp(0.5));
    expect([wheelFactor(-3, false), wheelFactor(120, false), wheelFactor(0, false)]).toEqual([1.1, 1 / 1.1, 1]);
  });
});

describe("what the stage draws", () => {
  it("draws the topics in or near the view, the kept ones anywhere, and the connectors that may cross it", () => {
    const l = layoutSheet(TREE, "logic-right", sizeOf);
    // a 100 × 100 stage showing canvas x 180..280 (A1 lies at 222..272, A and B end at 166), with no margin
    const rect = viewRect({ x: -180, y: 50, scale: 1 }, { width: 100, height: 100 }, 0);
    expect(rect).toEqual({ minX: 180, minY: -50, maxX: 280, maxY: 50 });
    const ids = (ps: { topic: Topic }[]) => ps.map((p) => p.topic.id);
    expect(ids(topicsIn(l, rect, new Set()))).toEqual(["A1"]);
    expect(ids(topicsIn(l, rect, new Set(["R"])))).toEqual(["R", "A1"]);
    // only A → A1 may cross it
    expect(linksIn(l, rect).map((e) => e.child.topic.id)).toEqual(["A1"]);
    expect(linksIn(l, viewRect({ x: -300, y: 50, scale: 1 }, { width: 100, height: 100 }, 0)).map((e) => e.child.topic.id)).toEqual([]);
    // a stage without a size yet shows everything
    expect(topicsIn(l, viewRect({ x: 0, y: 0, scale: 1 }, { width: 0, height: 0 }), new Set())).toHaveLength(4);
  });
});

describe("topic look", () => {
  it.each([
    ["#eef85a", "#1a1a1a"],
    ["#1c1c1a", "#ffffff"],
    ["#FFFFFF", "#1a1a1a"],
    ["#4189df", "#ffffff"],
    ["red", undefined],
    [undefined, undefined],
  ])("text over a fill of %s is %s", (fill, text) => {
    expect(contrastText(fill)).toBe(text);
  });

  it.each<[string, string[], number, string[]]>([
    ["sets a priority", ["flag"], 3, ["priority-3", "flag"]],
    ["clears it when set again (Alt+3 twice)", ["priority-3", "flag"], 3, ["flag"]],
    ["replaces another", ["flag", "priority-2"], 5, ["priority-5", "flag"]],
    ["clears with 0", ["priority-7"], 0, []],
  ])("priority: %s", (_, markers, n, after) => {
    expect(withPriority(markers, n)).toEqual(after);
  });
});
