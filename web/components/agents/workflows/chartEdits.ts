// The workflow editor's edits: each reads the workflow's diagram, changes the flowchart and answers
// the fields to store, the diagram written anew by the workflow writer. Positions of the boxes
// come from `layout`, and for boxes without one from a layered arrangement along the direction.
import {
  type Direction,
  type EdgeType,
  type Flowchart,
  type FlowEdge,
  type NodeShape,
  type Workflow,
  type WorkflowExecutor,
  parseFlowchart,
  writeFlowchart,
} from "@/lib/agents";

export type Point = { x: number; y: number };
export type Layout = Record<string, Point>;

/** The fields of a workflow one edit changes. */
export type WorkflowPatch = Partial<Pick<Workflow, "diagram" | "layout" | "content" | "skills" | "executors">>;

export const NODE_W = 150;
export const NODE_H = 48;
const GAP_X = 200;
const GAP_Y = 110;

/** Each node's layer: the longest chain of edges leading to it (cycles cut at the first return). */
function layers(chart: Flowchart): Map<string, number> {
  const ids = new Set(chart.nodes.map((n) => n.id));
  const incoming = new Map<string, string[]>(chart.nodes.map((n) => [n.id, []]));
  for (const e of chart.edges) if (ids.has(e.from) && ids.has(e.to) && e.from !== e.to) incoming.get(e.to)!.push(e.from);
  const depth = new Map<string, number>();
  const visiting = new Set<string>();
  const visit = (id: string): number => {
    const known = depth.get(id);
    if (known !== undefined) return known;
    if (visiting.has(id)) return 0;
    visiting.add(id);
    let d = 0;
    for (const from of incoming.get(id)!) d = Math.max(d, visit(from) + 1);
    visiting.delete(id);
    depth.set(id, d);
    return d;
  };
  chart.nodes.forEach((n) => visit(n.id));
  return depth;
}

/** The position of every node: the stored one, else its place in the layered arrangement. */
export function positions(chart: Flowchart, layout: Layout | undefined): Layout {
  const depth = layers(chart);
  const rows = new Map<number, number>();
  const out: Layout = {};
  const horizontal = chart.direction === "LR" || chart.direction === "RL";
  const maxDepth = Math.max(0, ...depth.values());
  for (const n of chart.nodes) {
    const stored = layout?.[n.id];
    if (stored) {
      out[n.id] = stored;
      continue;
    }
    const d = depth.get(n.id) ?? 0;
    const i = rows.get(d) ?? 0;
    rows.set(d, i + 1);
    const along = chart.direction === "BT" || chart.direction === "RL" ? maxDepth - d : d;
    out[n.id] = horizontal ? { x: 40 + along * GAP_X, y: 40 + i * (NODE_H + 40) } : { x: 40 + i * (NODE_W + 40), y: 40 + along * GAP_Y };
  }
  return out;
}

/** The node whose box holds a point, the topmost (last drawn) first. */
export function nodeAt(chart: Flowchart, pos: Layout, p: Point): string | null {
  for (let i = chart.nodes.length - 1; i >= 0; i--) {
    const id = chart.nodes[i].id;
    const at = pos[id];
    if (at && p.x >= at.x && p.x <= at.x + NODE_W && p.y >= at.y && p.y <= at.y + NODE_H) return id;
  }
  return null;
}

const written = (chart: Flowchart): WorkflowPatch => ({ diagram: writeFlowchart(chart) });

/** A new node id: the first free capital letter, then S1, S2, … */
export function freeNodeId(chart: Flowchart): string {
  const taken = new Set(chart.nodes.map((n) => n.id));
  for (let c = 65; c <= 90; c++) if (!taken.has(String.fromCharCode(c))) return String.fromCharCode(c);
  let i = 1;
  while (taken.has(`S${i}`)) i++;
  return `S${i}`;
}

/** Adds a step at a point; answers its id and the fields (every position stored, so nothing moves). */
export function addStep(w: Workflow, label: string, at: Point): { id: string; patch: WorkflowPatch } {
  const chart = parseFlowchart(w.diagram);
  const pos = positions(chart, w.layout);
  const id = freeNodeId(chart);
  chart.nodes.push({ id, label });
  return { id, patch: { ...written(chart), layout: { ...pos, [id]: { x: Math.round(at.x), y: Math.round(at.y) } } } };
}

/** Removes a step, its connections and everything stored for it. */
export function removeStep(w: Workflow, id: string): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  chart.nodes = chart.nodes.filter((n) => n.id !== id);
  chart.edges = chart.edges.filter((e) => e.from !== id && e.to !== id);
  const without = <T>(map: Record<string, T> | undefined): Record<string, T> => {
    const { [id]: _gone, ...rest } = map ?? {};
    return rest;
  };
  return { ...written(chart), layout: without(w.layout), content: without(w.content), skills: without(w.skills), executors: without(w.executors) };
}

/** Moves boxes: every position stored. */
export function moveSteps(w: Workflow, moved: Layout): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  const pos = positions(chart, w.layout);
  const rounded: Layout = {};
  for (const [id, p] of Object.entries(moved)) rounded[id] = { x: Math.round(p.x), y: Math.round(p.y) };
  return { layout: { ...pos, ...rounded } };
}

export function setStepLabel(w: Workflow, id: string, label: string): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  const node = chart.nodes.find((n) => n.id === id);
  if (node) node.label = label.replace(/[\r\n]+/g, " ");
  return written(chart);
}

export function setStepShape(w: Workflow, id: string, shape: NodeShape | "rect"): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  const node = chart.nodes.find((n) => n.id === id);
  if (node) {
    if (shape === "rect") delete node.shape;
    else node.shape = shape;
  }
  return written(chart);
}

export function setDirection(w: Workflow, direction: Direction): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  chart.direction = direction;
  return written(chart);
}

function setEntry<T>(map: Record<string, T> | undefined, id: string, value: T | undefined): Record<string, T> {
  const { [id]: _old, ...rest } = map ?? {};
  return value === undefined ? rest : { ...rest, [id]: value };
}

export const setStepContent = (w: Workflow, id: string, text: string): WorkflowPatch => ({
  content: setEntry(w.content, id, text.trim() ? text : undefined),
});
export const setStepSkill = (w: Workflow, id: string, skillId: string): WorkflowPatch => ({ skills: setEntry(w.skills, id, skillId || undefined) });
export const setStepExecutor = (w: Workflow, id: string, executor: WorkflowExecutor | undefined): WorkflowPatch => ({
  executors: setEntry(w.executors, id, executor),
});

/** The executor a select's value names: "agent:<id>", "provider:<id>" or "" (the default). */
export function executorOf(value: string): WorkflowExecutor | undefined {
  if (value.startsWith("agent:") && value.length > 6) return { kind: "agent", agentId: value.slice(6) };
  if (value.startsWith("provider:") && value.length > 9) return { kind: "provider", aiProfileId: value.slice(9) };
  return undefined;
}

export const executorValue = (e: WorkflowExecutor | undefined): string =>
  !e ? "" : e.kind === "agent" ? `agent:${e.agentId}` : `provider:${e.aiProfileId}`;

/** A label as an edge may carry it: no "|", which would end it, and no line breaks. */
export const edgeLabelText = (label: string): string => label.replace(/\|/g, "/").replace(/[\r\n]+/g, " ");

/** Connects two steps (a repeated connection of the same pair is not added twice); answers the edge's index. */
export function connect(w: Workflow, from: string, to: string, type?: EdgeType, label?: string): { index: number; patch: WorkflowPatch } | null {
  if (from === to) return null;
  const chart = parseFlowchart(w.diagram);
  if (!chart.nodes.some((n) => n.id === from) || !chart.nodes.some((n) => n.id === to)) return null;
  const same = chart.edges.findIndex((e) => e.from === from && e.to === to);
  if (same >= 0) return { index: same, patch: {} };
  const edge: FlowEdge = { from, to };
  if (type) edge.type = type;
  const text = label ? edgeLabelText(label).trim() : "";
  if (text) edge.label = text;
  chart.edges.push(edge);
  return { index: chart.edges.length - 1, patch: written(chart) };
}

/** Changes a connection's connector or label. */
export function setEdge(w: Workflow, index: number, change: { type?: EdgeType | "arrow"; label?: string }): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  const edge = chart.edges[index];
  if (!edge) return {};
  if (change.type !== undefined) {
    if (change.type === "arrow") delete edge.type;
    else edge.type = change.type;
  }
  if (change.label !== undefined) {
    const text = edgeLabelText(change.label).trim();
    if (text) edge.label = text;
    else delete edge.label;
  }
  return written(chart);
}

export function removeEdge(w: Workflow, index: number): WorkflowPatch {
  const chart = parseFlowchart(w.diagram);
  chart.edges = chart.edges.filter((_, i) => i !== index);
  return written(chart);
}

/** The box of every position together, or null without any. */
export function bounds(pos: Layout): { x: number; y: number; w: number; h: number } | null {
  const all = Object.values(pos);
  if (all.length === 0) return null;
  const x = Math.min(...all.map((p) => p.x));
  const y = Math.min(...all.map((p) => p.y));
  const right = Math.max(...all.map((p) => p.x + NODE_W));
  const bottom = Math.max(...all.map((p) => p.y + NODE_H));
  return { x, y, w: right - x, h: bottom - y };
}
