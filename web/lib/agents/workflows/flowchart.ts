// The Mermaid flowchart subset the workflows are drawn in: a direction, nodes with a label and a
// shape (rect, round, decision), edges with a type (arrow, thick, dotted, open) and a label.

export type Direction = "TD" | "LR" | "BT" | "RL";
export type NodeShape = "round" | "decision";
export type EdgeType = "thick" | "dotted" | "open";

export interface FlowNode {
  id: string;
  label: string;
  shape?: NodeShape;
}

export interface FlowEdge {
  from: string;
  to: string;
  label?: string;
  type?: EdgeType;
}

export interface Flowchart {
  direction: Direction;
  nodes: FlowNode[];
  edges: FlowEdge[];
}

const HEADER = /^\s*(?:flowchart|graph)\s+([A-Za-z]{2})\b/;
// an id, its opening bracket, a quoted label or one without closing brackets, the closing bracket
const NODE_DEF = /([A-Za-z0-9_]+)([[({])(?:\s*"([^"]*)"\s*|([^\])}]*))([\])}])/g;
const TOKEN = /(-\.->|==>|-->|---)(?:\|([^|]*)\|)?|([A-Za-z0-9_]+)/g;
const HEADER_WORDS = new Set(["flowchart", "graph", "subgraph", "end", "TD", "TB", "LR", "RL", "BT"]);
const ARROW_TYPES: Record<string, EdgeType | undefined> = { "==>": "thick", "-.->": "dotted", "---": "open", "-->": undefined };

function cleanLabel(raw: string): string {
  let label = raw.trim();
  if (label.startsWith('"')) label = label.slice(1);
  if (label.endsWith('"')) label = label.slice(0, -1);
  return label.replace(/&quot;/g, '"');
}

function directionOf(word: string): Direction {
  const d = word.toUpperCase();
  if (d === "TB") return "TD";
  return d === "LR" || d === "BT" || d === "RL" || d === "TD" ? d : "TD";
}

/** Parses a diagram; text it cannot read gives an empty flowchart. */
export function parseFlowchart(text: string): Flowchart {
  const lines = (text ?? "").replace(/\r\n?/g, "\n").split("\n");
  let direction: Direction = "TD";
  const headerAt = lines.findIndex((l) => HEADER.test(l));
  if (headerAt >= 0) direction = directionOf(HEADER.exec(lines[headerAt])![1]);

  const labels = new Map<string, string>();
  const shapes = new Map<string, NodeShape | "rect">();
  const defined: string[] = [];
  const order: string[] = [];
  const seen = new Set<string>();
  const edges: FlowEdge[] = [];

  lines.forEach((line, index) => {
    if (index === headerAt) return;
    const reduced = line.replace(NODE_DEF, (_m, id: string, open: string, quoted: string | undefined, bare: string | undefined) => {
      if (!shapes.has(id)) {
        shapes.set(id, open === "{" ? "decision" : open === "(" ? "round" : "rect");
        defined.push(id);
      }
      const label = cleanLabel(quoted !== undefined ? `"${quoted}"` : (bare ?? ""));
      if (label && !labels.has(id)) labels.set(id, label);
      return ` ${id} `;
    });
    let previous: string | null = null;
    let arrow: { type?: EdgeType; label?: string } | null = null;
    let nodeSeen = false;
    for (const m of reduced.matchAll(TOKEN)) {
      if (m[1]) {
        arrow = { type: ARROW_TYPES[m[1]], label: m[2]?.trim() || undefined };
        continue;
      }
      const id = m[3];
      if (!nodeSeen && HEADER_WORDS.has(id)) continue;
      nodeSeen = true;
      if (!seen.has(id)) {
        seen.add(id);
        order.push(id);
      }
      if (previous !== null && arrow) {
        const edge: FlowEdge = { from: previous, to: id };
        if (arrow.label) edge.label = arrow.label;
        if (arrow.type) edge.type = arrow.type;
        edges.push(edge);
      }
      previous = id;
      arrow = null;
    }
  });
  for (const id of defined) if (!seen.has(id)) order.push(id);
  const nodes = order.map((id) => {
    const node: FlowNode = { id, label: labels.get(id) ?? id };
    const shape = shapes.get(id);
    if (shape === "round" || shape === "decision") node.shape = shape;
    return node;
  });
  return { direction, nodes, edges };
}

const BRACKETS: Record<"rect" | NodeShape, [string, string]> = { rect: ["[", "]"], round: ["(", ")"], decision: ["{", "}"] };
const ARROWS: Record<"arrow" | EdgeType, string> = { arrow: "-->", thick: "==>", dotted: "-.->", open: "---" };
const NEEDS_QUOTES = /[[\]()<>{}|#"]/;

function labelText(label: string): string {
  if (!label) return " ";
  return NEEDS_QUOTES.test(label) ? `"${label.replace(/"/g, "&quot;")}"` : label;
}

/** Writes a flowchart as diagram text: the header, a line per node, a line per edge with both ends. */
export function writeFlowchart(chart: Flowchart): string {
  const ids = new Set(chart.nodes.map((n) => n.id));
  const lines = [`flowchart ${chart.direction}`];
  for (const n of chart.nodes) {
    const [open, close] = BRACKETS[n.shape ?? "rect"];
    lines.push(`  ${n.id}${open}${labelText(n.label)}${close}`);
  }
  for (const e of chart.edges) {
    if (!ids.has(e.from) || !ids.has(e.to)) continue;
    const label = e.label ? `|${e.label}|` : "";
    lines.push(`  ${e.from} ${ARROWS[e.type ?? "arrow"]}${label} ${e.to}`);
  }
  return lines.join("\n");
}
