// The graph view's canvas alone over a given ontology graph, and a bare force-graph page with the
// same data, each timed from the data given to the first frame that shows ink. (No JSX: see
// menu-shortcuts.ts.)
import ForceGraph from "force-graph";
import { createElement, createRef } from "react";
import { createRoot } from "react-dom/client";

import { GraphCanvas, type CanvasControls } from "@/components/graph/testing";
import { instanceGraph, type OntologyGraph } from "@/lib/graph";

function host(): HTMLElement {
  const el = document.createElement("div");
  el.style.cssText = "position: fixed; inset: 0; display: flex;";
  document.body.appendChild(el);
  return el;
}

/**
 * Resolves with the time when a frame first put ink on the canvas inside `el`. The looking starts
 * once the renderer's canvas is there, so that it runs after the renderer's own frame callback
 * for both peers (looking first would see each frame's ink one frame late, after whatever runs in
 * between).
 */
async function firstInk(el: HTMLElement): Promise<number> {
  if (!el.querySelector("canvas"))
    await new Promise<void>((resolve) => {
      const watch = new MutationObserver(() => {
        if (!el.querySelector("canvas")) return;
        watch.disconnect();
        resolve();
      });
      watch.observe(el, { childList: true, subtree: true });
    });
  const probe = document.createElement("canvas");
  probe.width = 64;
  probe.height = 48;
  const ctx = probe.getContext("2d", { willReadFrequently: true })!;
  return new Promise((resolve) => {
    const look = () => {
      const c = el.querySelector("canvas");
      if (c && c.width > 0) {
        ctx.clearRect(0, 0, 64, 48);
        ctx.drawImage(c, 0, 0, 64, 48);
        const d = ctx.getImageData(0, 0, 64, 48).data;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return resolve(performance.now());
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

/** A graph of `nodes` entities and `links` relations between them, the same for every caller. */
export function synthetic(nodes: number, links: number): OntologyGraph {
  // a 32-bit linear congruential sequence, kept in integers (in doubles its products lose their
  // low bits and the sequence falls into a short cycle)
  let seed = 7;
  const next = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 4294967296;
  return {
    nodes: Array.from({ length: nodes }, (_, i) => ({
      id: `e${i}`,
      kind: i % 5 === 0 ? ("activity" as const) : ("object" as const),
      name: `Entity ${i}`,
      type: "Thing",
      objectType: "",
      inferredTypes: [],
      sources: [],
    })),
    edges: Array.from({ length: links }, (_, i) => ({
      source: `e${Math.floor(next() * nodes)}`,
      target: `e${Math.floor(next() * nodes)}`,
      predicate: "rel",
      inferred: i % 10 === 0,
      sources: [],
    })),
  };
}

let unmount: (() => void) | null = null;

export function clear(): void {
  unmount?.();
  unmount = null;
  document.body.innerHTML = "";
}

/** The view's canvas: milliseconds from the data given to the first inked frame. */
export async function component(graph: OntologyGraph): Promise<number> {
  clear();
  const el = host();
  const start = performance.now();
  const view = instanceGraph(graph);
  const root = createRoot(el);
  root.render(createElement(GraphCanvas, { graph: view, selected: null, onSelect: () => {}, controls: createRef<CanvasControls | null>() }));
  unmount = () => root.unmount();
  return (await firstInk(el)) - start;
}

/** The renderer as it comes, given the same nodes and links. */
export async function bare(graph: OntologyGraph): Promise<number> {
  clear();
  const el = host();
  const start = performance.now();
  const fg = new ForceGraph(el).width(el.clientWidth).height(el.clientHeight);
  fg.graphData({ nodes: graph.nodes.map((n) => ({ ...n })), links: graph.edges.map((e) => ({ ...e })) });
  unmount = () => fg._destructor();
  return (await firstInk(el)) - start;
}
