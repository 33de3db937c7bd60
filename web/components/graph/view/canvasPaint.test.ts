import { describe, expect, it } from "vitest";

import { instanceGraph } from "@/lib/graph";

import { applySelection, drawDashed, rendererData, type PlacedNode } from "./canvasPaint";

/** A context recording the dashed pass: the dash and alpha of its strokes and each segment. */
function recorder(scale: number) {
  const out: { dash: number[]; alpha: number; segments: number[][] } = { dash: [], alpha: 1, segments: [] };
  let from: number[] = [];
  let dash: number[] = [];
  const ctx = {
    canvas: { width: 800, height: 600 },
    globalAlpha: 1,
    getTransform: () => ({ a: scale, b: 0, c: 0, d: scale, e: 400, f: 300 }),
    setLineDash: (d: number[]) => (dash = [...d]),
    beginPath: () => {},
    moveTo: (x: number, y: number) => (from = [x, y]),
    lineTo: (x: number, y: number) => out.segments.push([...from, x, y].map((v) => Math.round(v * 100) / 100)),
    stroke: () => Object.assign(out, { alpha: ctx.globalAlpha, dash }),
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, out };
}

const node = (id: string) => ({ id, name: id, kind: "object" as const, type: "", objectType: "", inferredTypes: [], sources: [] });

/** One inferred link from a to b at the given places, through the dashed pass at `scale`. */
function dashed(a: [number, number], b: [number, number], scale: number) {
  const data = rendererData(instanceGraph({ nodes: [node("a"), node("b")], edges: [{ source: "a", target: "b", predicate: "p", inferred: true, sources: [] }] }));
  const [na, nb] = data.nodes as PlacedNode[];
  Object.assign(na, { x: a[0], y: a[1] });
  Object.assign(nb, { x: b[0], y: b[1] });
  Object.assign(data.links[0], { source: na, target: nb });
  const { ctx, out } = recorder(scale);
  drawDashed(applySelection(data, null), ctx, scale);
  return { ...out, restoredAlpha: ctx.globalAlpha };
}

describe("the dashed pass", () => {
  it("draws an inferred link where it can be seen, its dashes counted from its source", () => {
    // the visible part at scale 1 runs from -410 to 410 across (10 pixels of margin)
    const cases: { name: string; a: [number, number]; b: [number, number]; scale: number; dash: number[]; alpha: number; segments: number[][] }[] = [
      { name: "inside", a: [0, 0], b: [100, 0], scale: 1, dash: [4, 3], alpha: 1, segments: [[0, 0, 100, 0]] },
      // clipped at -410, 590 from the source: drawn from 84 whole periods (588) on
      { name: "crossing the edge", a: [-1000, 0], b: [0, 0], scale: 1, dash: [4, 3], alpha: 1, segments: [[-412, 0, 0, 0]] },
      { name: "outside", a: [-2000, 50], b: [-1000, 50], scale: 1, dash: [], alpha: 1, segments: [] },
      // a dash under a pixel: one even line at the dashes' share of ink
      { name: "zoomed far out", a: [0, 0], b: [100, 0], scale: 0.2, dash: [], alpha: 4 / 7, segments: [[0, 0, 100, 0]] },
    ];
    for (const c of cases) {
      const got = dashed(c.a, c.b, c.scale);
      expect({ name: c.name, dash: got.dash, alpha: got.alpha, segments: got.segments, restoredAlpha: got.restoredAlpha }).toEqual({
        name: c.name,
        dash: c.dash,
        alpha: c.segments.length ? c.alpha : 1,
        segments: c.segments,
        restoredAlpha: 1,
      });
    }
  });
});
