// The workflow editor over a workflow of 60 steps and 80 connections, and a bare SVG of the same
// boxes and lines on the same page; the same pointer events drag one box of each. Each move is
// timed from its event to the end of the frame that shows it ("frame"), and to the change being
// in the document with its layout done ("work"). (No JSX: see menu-shortcuts.ts.)
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { WorkflowEditor } from "@/components/agents/testing";
import { type Workflow, addWorkflow, readWorkflows, setWorkflowExportFiles } from "@/lib/agents";

const ROOT = "/bench/workflows";
const W = 150;
const H = 48;

/** 60 steps in 6 rows of 10, 80 connections: each to its right neighbour, then some down a row. */
export function diagram(steps = 60, links = 80): string {
  const id = (i: number) => `N${i}`;
  const lines = ["flowchart TD"];
  for (let i = 0; i < steps; i++) lines.push(`  ${id(i)}[Step ${i}]`);
  const edges: string[] = [];
  for (let i = 0; i < steps && edges.length < links; i++) if (i % 10 !== 9) edges.push(`  ${id(i)} --> ${id(i + 1)}`);
  for (let i = 0; i + 10 < steps && edges.length < links; i += 2) edges.push(`  ${id(i)} -.-> ${id(i + 10)}`);
  return [...lines, ...edges].join("\n");
}

function layoutOf(steps = 60): Record<string, { x: number; y: number }> {
  const out: Record<string, { x: number; y: number }> = {};
  for (let i = 0; i < steps; i++) out[`N${i}`] = { x: 40 + (i % 10) * 190, y: 40 + Math.floor(i / 10) * 110 };
  return out;
}

function host(): HTMLElement {
  document.body.innerHTML = "";
  const el = document.createElement("div");
  el.style.cssText = "position: fixed; inset: 0; padding: 8px; overflow: hidden; font: 13px sans-serif;";
  document.body.appendChild(el);
  return el;
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const tick = () => new Promise<void>((r) => setTimeout(r, 0));

export interface Timings {
  frame: number[];
  work: number[];
}

/** Drags `box` (a box element) by the given client points; `changed` resolves once a move shows. */
async function drag(svg: SVGSVGElement, box: Element, points: Array<[number, number]>, changed: () => Promise<void>): Promise<Timings> {
  const r = box.getBoundingClientRect();
  const start = { clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 };
  box.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0, pointerId: 1, ...start }));
  await frame();
  const out: Timings = { frame: [], work: [] };
  for (const [dx, dy] of points) {
    await frame();
    const t0 = performance.now();
    const shown = changed();
    svg.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, pointerId: 1, clientX: start.clientX + dx, clientY: start.clientY + dy }));
    await shown;
    svg.getBoundingClientRect();
    void document.body.offsetHeight;
    out.work.push(performance.now() - t0);
    await frame();
    out.frame.push(performance.now() - t0);
  }
  svg.dispatchEvent(
    new PointerEvent("pointerup", {
      bubbles: true,
      pointerId: 1,
      clientX: start.clientX + points.at(-1)![0],
      clientY: start.clientY + points.at(-1)![1],
    }),
  );
  await frame();
  return out;
}

/** Resolves once the element's attributes change. */
function attributeChange(el: Element): Promise<void> {
  return new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      watch.disconnect();
      resolve();
    });
    watch.observe(el, { attributes: true });
  });
}

/** Offsets from the grab point, each move a few pixels from the one before (never back on it). */
export const path = (moves: number): Array<[number, number]> =>
  Array.from({ length: moves }, (_, i) => [Math.round(Math.sin((i + 1) / 5) * 120) + 3 * (i + 1), 2 * (i + 1)]);

let unmount: (() => void) | null = null;

/** The editor: the workflow stored, the editor drawn, box N22 dragged along `moves` points. */
export async function component(moves: number): Promise<Timings> {
  unmount?.();
  localStorage.clear();
  setWorkflowExportFiles(() => null);
  const w = addWorkflow(ROOT, { name: "Bench", diagram: diagram(), layout: layoutOf() })!;
  const el = host();
  const root = createRoot(el);
  unmount = () => root.unmount();
  root.render(createElement(WorkflowEditor, { root: ROOT, workflow: readWorkflows(ROOT).find((x: Workflow) => x.id === w.id)! }));
  await frame();
  await frame();
  const svg = el.querySelector<SVGSVGElement>("svg.orv-wf__canvas")!;
  const box = el.querySelector('[data-node="N22"]')!;
  const timings = await drag(svg, box.querySelector(".orv-wf__shape")!, path(moves), () => attributeChange(box));
  unmount();
  unmount = null;
  return timings;
}

/** The same boxes and lines as a bare SVG whose moved box and its lines are set on each event. */
export async function bare(moves: number): Promise<Timings> {
  unmount?.();
  unmount = null;
  const el = host();
  const NS = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(NS, "svg") as SVGSVGElement;
  svg.setAttribute("style", "width: calc(100% - 290px); height: 480px; border: 1px solid #e9e9e7; touch-action: none;");
  el.appendChild(svg);
  const g = document.createElementNS(NS, "g");
  svg.appendChild(g);
  const pos = layoutOf();
  const text = diagram();
  const edges = [...text.matchAll(/(N\d+) (?:-->|-\.->) (N\d+)/g)].map((m) => ({ from: m[1], to: m[2], el: document.createElementNS(NS, "path") }));
  const draw = (e: (typeof edges)[number]) => {
    const a = pos[e.from];
    const b = pos[e.to];
    e.el.setAttribute("d", `M${a.x + W / 2},${a.y + H / 2}L${b.x + W / 2},${b.y + H / 2}`);
  };
  for (const e of edges) {
    e.el.setAttribute("stroke", "#787774");
    e.el.setAttribute("fill", "none");
    draw(e);
    g.appendChild(e.el);
  }
  const boxes = new Map<string, SVGGElement>();
  for (const [id, p] of Object.entries(pos)) {
    const box = document.createElementNS(NS, "g") as SVGGElement;
    box.setAttribute("transform", `translate(${p.x},${p.y})`);
    const rect = document.createElementNS(NS, "rect");
    rect.setAttribute("width", String(W));
    rect.setAttribute("height", String(H));
    rect.setAttribute("rx", "6");
    rect.setAttribute("fill", "#fff");
    rect.setAttribute("stroke", "#9b9a97");
    const label = document.createElementNS(NS, "text");
    label.setAttribute("x", String(W / 2));
    label.setAttribute("y", String(H / 2));
    label.setAttribute("text-anchor", "middle");
    label.textContent = `Step ${id.slice(1)}`;
    box.append(rect, label);
    g.appendChild(box);
    boxes.set(id, box);
  }
  const moving = "N22";
  const incident = edges.filter((e) => e.from === moving || e.to === moving);
  let grab: { x: number; y: number } | null = null;
  svg.addEventListener("pointerdown", (e) => {
    const p = pos[moving];
    grab = { x: e.clientX - p.x, y: e.clientY - p.y };
  });
  svg.addEventListener("pointermove", (e) => {
    if (!grab) return;
    pos[moving] = { x: e.clientX - grab.x, y: e.clientY - grab.y };
    boxes.get(moving)!.setAttribute("transform", `translate(${pos[moving].x},${pos[moving].y})`);
    incident.forEach(draw);
  });
  svg.addEventListener("pointerup", () => (grab = null));
  await frame();
  await tick();
  const box = boxes.get(moving)!;
  return drag(svg, box.firstElementChild!, path(moves), () => attributeChange(box));
}
