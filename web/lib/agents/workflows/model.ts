// A workflow: a named flowchart with per-node instructions, skills and executors; its reading from
// what a file holds, its run order, the step outline prompts and exports show, and its export.
import { type Fields, defined, isObject, readList, text } from "../codec";
import { type FlowEdge, type FlowNode, parseFlowchart } from "./flowchart";

export type WorkflowExecutor = { kind: "agent"; agentId: string } | { kind: "provider"; aiProfileId: string };

export interface Workflow {
  id: string;
  name: string;
  description: string;
  diagram: string;
  layout?: Record<string, { x: number; y: number }>;
  content?: Record<string, string>;
  skills?: Record<string, string>;
  executors?: Record<string, WorkflowExecutor>;
  createdAt: string;
  updatedAt: number;
}

export const DEFAULT_DIAGRAM = ["flowchart TD", "  A[시작] --> B[작업]", "  B --> C[검토]", "  C --> D[완료]"].join("\n");

function nonEmpty<T>(map: Record<string, T>): Record<string, T> | undefined {
  return Object.keys(map).length > 0 ? map : undefined;
}

function mapOf<T>(v: unknown, entry: (value: unknown) => T | undefined): Record<string, T> | undefined {
  if (!isObject(v)) return undefined;
  const out: Record<string, T> = {};
  for (const [k, value] of Object.entries(v)) {
    const e = entry(value);
    if (e !== undefined) out[k] = e;
  }
  return nonEmpty(out);
}

const point = (v: unknown) =>
  isObject(v) && typeof v.x === "number" && Number.isFinite(v.x) && typeof v.y === "number" && Number.isFinite(v.y) ? { x: v.x, y: v.y } : undefined;
const nonBlank = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : undefined);
const trimmedId = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);

export function coerceExecutor(v: unknown): WorkflowExecutor | undefined {
  if (!isObject(v)) return undefined;
  if (v.kind === "agent") {
    const agentId = trimmedId(v.agentId);
    return agentId ? { kind: "agent", agentId } : undefined;
  }
  if (v.kind === "provider") {
    const aiProfileId = trimmedId(v.aiProfileId);
    return aiProfileId ? { kind: "provider", aiProfileId } : undefined;
  }
  return undefined;
}

export const workflowMaps = {
  layout: (v: unknown) => mapOf(v, point),
  content: (v: unknown) => mapOf(v, nonBlank),
  skills: (v: unknown) => mapOf(v, trimmedId),
  executors: (v: unknown) => mapOf(v, coerceExecutor),
};

function readWorkflow(v: Fields): Workflow | null {
  const id = text(v.id);
  const name = text(v.name);
  if (!id || !name) return null;
  return defined<Workflow>({
    id,
    name,
    description: typeof v.description === "string" ? v.description : "",
    diagram: typeof v.diagram === "string" ? v.diagram : "",
    layout: workflowMaps.layout(v.layout),
    content: workflowMaps.content(v.content),
    skills: workflowMaps.skills(v.skills),
    executors: workflowMaps.executors(v.executors),
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: typeof v.updatedAt === "number" && Number.isFinite(v.updatedAt) ? v.updatedAt : 0,
  });
}

export function sortWorkflows(list: readonly Workflow[]): Workflow[] {
  return [...list].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

/** Reads any value as a workflow list, newest first; entries without id or name are dropped. */
export function coerceWorkflows(value: unknown): Workflow[] {
  return sortWorkflows(readList(value, readWorkflow));
}

/** The name as a file name: runs of other than ASCII letters and digits made "-", lower case. */
export function slugOf(name: string, fallback: string): string {
  const slug = name
    .replace(/[^A-Za-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .toLowerCase();
  return slug || fallback;
}

export function workflowExportPath(w: Pick<Workflow, "id" | "name">): string {
  return `.orvane/workflows/${slugOf(w.name, "workflow")}-${w.id.slice(0, 8)}.md`;
}

export interface WorkflowStep {
  node: FlowNode;
  content?: string;
  skillId?: string;
  executor?: WorkflowExecutor;
  predecessors: FlowNode[];
}

export type RunOrder = { ok: true; steps: WorkflowStep[] } | { ok: false; reason: "empty" | "cycle"; ids: string[] };

/** The steps in run order (Kahn's method, ties in node order), or why there is none. */
export function workflowRunOrder(w: Pick<Workflow, "diagram" | "content" | "skills" | "executors">): RunOrder {
  const chart = parseFlowchart(w.diagram);
  if (chart.nodes.length === 0) return { ok: false, reason: "empty", ids: [] };
  const index = new Map(chart.nodes.map((n, i) => [n.id, i]));
  const edges = chart.edges.filter((e) => index.has(e.from) && index.has(e.to));
  const indegree = new Map(chart.nodes.map((n) => [n.id, 0]));
  for (const e of edges) indegree.set(e.to, indegree.get(e.to)! + 1);
  const byOrder = (a: string, b: string) => index.get(a)! - index.get(b)!;
  const queue = chart.nodes.filter((n) => indegree.get(n.id) === 0).map((n) => n.id);
  const ordered: string[] = [];
  while (queue.length > 0) {
    const id = queue.shift()!;
    ordered.push(id);
    for (const e of edges) {
      if (e.from !== id) continue;
      const d = indegree.get(e.to)! - 1;
      indegree.set(e.to, d);
      if (d === 0) {
        queue.push(e.to);
        queue.sort(byOrder);
      }
    }
  }
  if (ordered.length < chart.nodes.length) {
    return { ok: false, reason: "cycle", ids: chart.nodes.filter((n) => indegree.get(n.id)! > 0).map((n) => n.id) };
  }
  const nodeOf = (id: string) => chart.nodes[index.get(id)!];
  const steps = ordered.map((id) => {
    const preds = [...new Set(edges.filter((e) => e.to === id).map((e) => e.from))].sort(byOrder).map(nodeOf);
    return defined<WorkflowStep>({
      node: nodeOf(id),
      content: w.content?.[id],
      skillId: w.skills?.[id],
      executor: w.executors?.[id],
      predecessors: preds,
    });
  });
  return { ok: true, steps };
}

const SHAPE_NOTES: Record<string, string> = { round: " (시작/끝)", decision: " (조건)" };
const EDGE_NOTES: Record<string, string> = { thick: " (굵게)", dotted: " (점선)", open: " (선)" };

/** The step outline: "단계:" with a line per node, then "흐름:" with a line per edge; empty without nodes. */
export function stepOutline(w: Pick<Workflow, "diagram" | "content" | "skills" | "executors">, skillName: (id: string) => string | undefined = () => undefined): string {
  const chart = parseFlowchart(w.diagram);
  if (chart.nodes.length === 0) return "";
  const labelOf = new Map(chart.nodes.map((n) => [n.id, n.label || n.id]));
  const lines = ["단계:"];
  for (const n of chart.nodes) {
    const ex = w.executors?.[n.id];
    const exNote = ex ? (ex.kind === "agent" ? ` [실행: Agent ${ex.agentId}]` : ` [실행: AI ${ex.aiProfileId}]`) : "";
    const skillId = w.skills?.[n.id];
    const skill = skillId ? skillName(skillId) : undefined;
    const instruction = w.content?.[n.id]?.trim();
    lines.push(`- ${n.label || n.id}${SHAPE_NOTES[n.shape ?? ""] ?? ""}${exNote}${skill ? ` [스킬: ${skill}]` : ""}${instruction ? `: ${instruction}` : ""}`);
  }
  const edges = chart.edges.filter((e: FlowEdge) => labelOf.has(e.from) && labelOf.has(e.to));
  if (edges.length > 0) {
    lines.push("", "흐름:");
    for (const e of edges) {
      lines.push(`- ${labelOf.get(e.from)} → ${labelOf.get(e.to)}${e.label ? ` — ${e.label}` : ""}${EDGE_NOTES[e.type ?? ""] ?? ""}`);
    }
  }
  return lines.join("\n");
}

/** A JSON-style quoted string: backslash and double quote escaped. */
export function quoted(s: string): string {
  return `"${s.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
}

/** The readable export of a workflow. */
export function workflowExportText(w: Workflow, skillName?: (id: string) => string | undefined): string {
  const outline = stepOutline(w, skillName);
  const parts = [
    "---",
    `name: ${quoted(w.name)}`,
    `description: ${quoted(w.description)}`,
    "---",
    "",
    w.description.trim() ? `${w.description.trim()}\n` : "",
    "## 다이어그램 (Mermaid)",
    "```mermaid",
    w.diagram.trim() || "flowchart TD",
    "```",
    outline ? `\n## 단계\n${outline}` : "",
  ];
  return `${parts.join("\n").replace(/\n{3,}/g, "\n\n").trimEnd()}\n`;
}
