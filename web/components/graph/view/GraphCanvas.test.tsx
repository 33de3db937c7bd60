import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";
import type { ViewGraph } from "@/lib/graph";

// A stand-in renderer that keeps the callbacks it is given and counts its fits.
const renderer = vi.hoisted(() => {
  const made: Array<{ handlers: Record<string, (...a: unknown[]) => void>; fits: number }> = [];
  class FakeForceGraph {
    constructor() {
      const me = { handlers: {} as Record<string, (...a: unknown[]) => void>, fits: 0 };
      made.push(me);
      const chain = (): object => new Proxy({}, { get: () => () => chain() });
      const self: object = new Proxy(this, {
        get: (_t, key: string) => {
          if (key === "then") return undefined;
          if (key === "d3Force") return () => chain();
          return (...args: unknown[]) => {
            if (key === "zoomToFit") me.fits++;
            if (key.startsWith("on") && typeof args[0] === "function") me.handlers[key] = args[0] as (...a: unknown[]) => void;
            if (key === "zoom" && args.length === 0) return 1;
            return self;
          };
        },
      });
      return self as FakeForceGraph;
    }
  }
  return { FakeForceGraph, last: () => made[made.length - 1] };
});
vi.mock("force-graph", () => ({ default: renderer.FakeForceGraph }));

import { type CanvasControls, GraphCanvas } from "./GraphCanvas";

globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const view = reactRoot();
const graph = (ids: string[]): ViewGraph => ({
  mode: "instance",
  nodes: ids.map((id) => ({ id, name: id, degree: 0, propCount: 0 })),
  links: [],
});

async function mount(g: ViewGraph) {
  const controls = { current: null as CanvasControls | null };
  await view.render(<GraphCanvas graph={g} selected={null} onSelect={() => {}} controls={controls} />);
  for (let i = 0; i < 50 && !controls.current; i++) await act(async () => new Promise((r) => setTimeout(r, 5)));
  return controls;
}
const settle = () => act(async () => renderer.last().handlers.onEngineStop());

describe("the graph canvas's automatic fit", () => {
  it("fits once the layout first settles, and again for new data while the user has not touched the view", async () => {
    const controls = await mount(graph(["a", "b"]));
    await settle();
    await settle();
    expect(renderer.last().fits).toBe(1);
    await view.render(<GraphCanvas graph={graph(["a", "b", "c"])} selected={null} onSelect={() => {}} controls={controls} />);
    await settle();
    expect(renderer.last().fits).toBe(2);
  });

  it.each([
    ["a node picked by search", (c: CanvasControls) => c.centreOn("a")],
    ["a drag or pan", () => view.host.querySelector(".orv-graph__host")!.dispatchEvent(new Event("pointerdown", { bubbles: true }))],
    ["a wheel turn", () => view.host.querySelector(".orv-graph__host")!.dispatchEvent(new Event("wheel", { bubbles: true }))],
  ])("never jumps away after %s", async (_what, touch) => {
    const controls = await mount(graph(["a", "b"]));
    await act(async () => touch(controls.current!));
    await settle();
    expect(renderer.last().fits).toBe(0);
    await act(async () => controls.current!.fit()); // the fit button still fits
    expect(renderer.last().fits).toBe(1);
  });
});
