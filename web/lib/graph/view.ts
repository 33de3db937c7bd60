// The graph view's model: whether the view is open, the nodes and links it draws in either mode,
// the canvas's drawing rules (node values, labels, colours, link texts, tooltips), the search and
// the Cypher console's cells. No React here; the canvas and the panels read these.
import { useSyncExternalStore } from "react";

import type { TFunction } from "@/lib/i18n";

import type { OntologyGraph, OntologyNode } from "./client";
import type { ObjectType } from "./objectTypes";
import type { OntologySource } from "./sources";

export type GraphMode = "schema" | "instance";

// ---- open state -------------------------------------------------------------------------------

let open = false;
const listeners = new Set<() => void>();
const setOpen = (next: boolean) => {
  if (open === next) return;
  open = next;
  for (const l of [...listeners]) l();
};
export const openGraphView = () => setOpen(true);
export const closeGraphView = () => setOpen(false);
export const toggleGraphView = () => setOpen(!open);
export const graphViewOpen = () => open;
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => void listeners.delete(l);
};
export const useGraphViewOpen = (): boolean => useSyncExternalStore(subscribe, graphViewOpen, graphViewOpen);

// ---- data -------------------------------------------------------------------------------------

export interface ViewNode {
  id: string;
  name: string;
  /** Distinct neighbours, in either direction. */
  degree: number;
  /** Instance mode: the entity. */
  entity?: OntologyNode;
  /** Schema mode: the type and its property count. */
  objectType?: ObjectType;
  propCount: number;
  icon?: string;
}

export interface ViewLink {
  /** The ends' ids (the renderer replaces `source` and `target` with the node objects). */
  from: string;
  to: string;
  source: string | ViewNode;
  target: string | ViewNode;
  /** The predicate (instances) or the link's display or apiName (schema). */
  text: string;
  inferred: boolean;
  rule?: string;
  cardinality?: string;
}

export interface ViewGraph {
  mode: GraphMode;
  nodes: ViewNode[];
  links: ViewLink[];
}

/**
 * Degrees from the links' ends as indices into `nodes`: each pair of distinct ends counts once,
 * whichever way round and however often linked. (The pairs are sorted as numbers, which is much
 * quicker than a set of tens of thousands.)
 */
function setDegrees(nodes: ViewNode[], ends: Float64Array, count: number): void {
  const n = nodes.length;
  const pairs = ends.subarray(0, count).sort();
  const degree = new Uint32Array(n);
  for (let i = 0; i < pairs.length; i++) {
    const p = pairs[i];
    if (i > 0 && p === pairs[i - 1]) continue;
    const a = Math.floor(p / n);
    degree[a]++;
    degree[p - a * n]++;
  }
  for (let i = 0; i < n; i++) nodes[i].degree = degree[i];
}

/** The pair of ends a, b as one number, the lower first; -1 for a link to itself. */
const pairOf = (a: number, b: number, n: number): number => (a === b ? -1 : a < b ? a * n + b : b * n + a);

const indexOf = (nodes: readonly ViewNode[]) => {
  const index = new Map<string, number>();
  for (let i = 0; i < nodes.length; i++) index.set(nodes[i].id, i);
  return index;
};

/** One node per type; one link per type link whose target is a known type. */
export function schemaGraph(types: readonly ObjectType[]): ViewGraph {
  const nodes: ViewNode[] = types.map((t) => ({
    id: t.apiName,
    name: t.display || t.apiName,
    degree: 0,
    objectType: t,
    propCount: t.properties.length,
    ...(t.icon ? { icon: t.icon } : {}),
  }));
  const known = indexOf(nodes);
  const links: ViewLink[] = [];
  const ends: number[] = [];
  for (const t of types)
    for (const l of t.links) {
      const b = known.get(l.targetType);
      if (b === undefined) continue;
      links.push({ from: t.apiName, to: l.targetType, source: t.apiName, target: l.targetType, text: l.display || l.apiName, inferred: false, cardinality: l.cardinality });
      const pair = pairOf(known.get(t.apiName)!, b, nodes.length);
      if (pair >= 0) ends.push(pair);
    }
  setDegrees(nodes, Float64Array.from(ends), ends.length);
  return { mode: "schema", nodes, links };
}

/** One node per entity; one link per edge whose two ends are among the nodes. */
export function instanceGraph(graph: OntologyGraph): ViewGraph {
  const nodes: ViewNode[] = new Array(graph.nodes.length);
  for (let i = 0; i < nodes.length; i++) {
    const e = graph.nodes[i];
    nodes[i] = { id: e.id, name: e.name, degree: 0, entity: e, propCount: 0 };
  }
  const known = indexOf(nodes);
  const links: ViewLink[] = [];
  const ends = new Float64Array(graph.edges.length);
  let count = 0;
  for (const e of graph.edges) {
    const a = known.get(e.source);
    const b = known.get(e.target);
    if (a === undefined || b === undefined) continue;
    const l: ViewLink = { from: e.source, to: e.target, source: e.source, target: e.target, text: e.predicate, inferred: e.inferred };
    if (e.rule) l.rule = e.rule;
    links.push(l);
    const pair = pairOf(a, b, nodes.length);
    if (pair >= 0) ends[count++] = pair;
  }
  setDegrees(nodes, ends, count);
  return { mode: "instance", nodes, links };
}

export const endId = (end: string | ViewNode): string => (typeof end === "string" ? end : end.id);

/** The selected node and its neighbours (every node when nothing is selected). */
export function highlightSet(graph: ViewGraph, selected: string | null): Set<string> | null {
  if (selected == null) return null;
  const out = new Set([selected]);
  for (const l of graph.links) {
    const a = endId(l.source);
    const b = endId(l.target);
    if (a === selected) out.add(b);
    if (b === selected) out.add(a);
  }
  return out;
}

// ---- drawing rules ----------------------------------------------------------------------------

export const GRAPH_STYLE = {
  charge: -160,
  chargeDistanceMax: 700,
  linkDistance: 64,
  nodeRelSize: 5,
  object: "#2563eb",
  activity: "#7c3aed",
  type: "#2563eb",
  dimmed: "rgba(160,160,158,0.2)",
  labelSelected: "#37352f",
  labelHighlighted: "#4b4b48",
  labelDimmed: "rgba(120,120,118,0.35)",
  link: "#d8d8d6",
  linkTouching: "#9b9a97",
  linkDimmed: "rgba(216,216,214,0.15)",
  linkLabel: "#6b6b68",
  dash: [4, 3],
  labelNodes: 40,
  fitMs: 400,
  fitPadding: 60,
  zoomStep: 1.4,
  zoomStepMs: 220,
  pickMs: 500,
  pickZoom: 2.4,
} as const;

export const nodeValue = (n: ViewNode, mode: GraphMode): number => 1 + 0.5 * Math.min(mode === "schema" ? n.propCount : n.degree, 16);

export function nodeColour(n: ViewNode, mode: GraphMode, highlighted: boolean): string {
  if (!highlighted) return GRAPH_STYLE.dimmed;
  if (mode === "schema") return GRAPH_STYLE.type;
  return n.entity?.kind === "activity" ? GRAPH_STYLE.activity : GRAPH_STYLE.object;
}

/** The weight the zoom multiplies before a label shows without a selection. */
export const labelWeight = (n: ViewNode, mode: GraphMode): number => 1 + n.degree + (mode === "schema" ? 0.25 * Math.min(n.propCount, 16) : 0);

/**
 * Whether a node's label is drawn: with a selection, when the node is highlighted; without one,
 * when there are at most 40 nodes or the zoom times the node's weight exceeds 5.
 */
export function showsLabel(n: ViewNode, mode: GraphMode, nodeCount: number, zoom: number, highlight: Set<string> | null): boolean {
  if (highlight) return highlight.has(n.id);
  return nodeCount <= GRAPH_STYLE.labelNodes || zoom * labelWeight(n, mode) > 5;
}

export function labelColour(n: ViewNode, selected: string | null, highlight: Set<string> | null): string {
  if (n.id === selected) return GRAPH_STYLE.labelSelected;
  return !highlight || highlight.has(n.id) ? GRAPH_STYLE.labelHighlighted : GRAPH_STYLE.labelDimmed;
}

export const nodeLabelText = (n: ViewNode, mode: GraphMode): string => (mode === "schema" && n.icon ? `${n.icon} ${n.name}` : n.name);

export const touches = (l: ViewLink, selected: string | null): boolean => selected != null && (endId(l.source) === selected || endId(l.target) === selected);

export function linkColour(l: ViewLink, selected: string | null): string {
  if (selected == null) return GRAPH_STYLE.link;
  return touches(l, selected) ? GRAPH_STYLE.linkTouching : GRAPH_STYLE.linkDimmed;
}

/** The hover text of a link; `withRule` false gives the text drawn on selected links. */
export function linkText(l: ViewLink, mode: GraphMode, t: TFunction, withRule = true): string {
  if (mode === "schema") return `${l.text} · ${l.cardinality ?? ""}`;
  if (!l.inferred) return l.text;
  return withRule
    ? t("graph.view.link.inferred", { text: l.text, rule: l.rule ?? t("graph.view.link.rule") })
    : t("graph.view.link.inferredShort", { text: l.text });
}

export const escapeHtml = (s: string): string => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

export const kindLabel = (n: OntologyNode | undefined, t: TFunction): string => t(n?.kind === "activity" ? "graph.node.activity" : "graph.node.object");

/** The node's hover tooltip as HTML, every text escaped. */
export function nodeTooltip(n: ViewNode, mode: GraphMode, t: TFunction): string {
  const lines = [`<b>${escapeHtml(n.name || n.id)}</b>`];
  if (mode === "schema") {
    lines.push(escapeHtml(t("graph.view.tooltip.type", { count: n.propCount })), escapeHtml(t("graph.node.connections", { count: n.degree })));
  } else {
    const e = n.entity;
    lines.push(escapeHtml(`${kindLabel(e, t)}${e?.type ? ` · ${e.type}` : ""}`));
    const sources = e?.sources.length ?? 0;
    lines.push(
      escapeHtml(sources > 0 ? t("graph.view.tooltip.sources", { count: n.degree, sources }) : t("graph.node.connections", { count: n.degree })),
    );
  }
  return lines.join("<br/>");
}

// ---- search -----------------------------------------------------------------------------------

export const SEARCH_HITS = 8;

/** Up to 8 nodes whose name or id contains the lower-cased, trimmed text. */
export function searchNodes(nodes: readonly ViewNode[], text: string): ViewNode[] {
  const q = text.trim().toLowerCase();
  if (q === "") return [];
  const out: ViewNode[] = [];
  for (const n of nodes) {
    if (n.name.toLowerCase().includes(q) || n.id.toLowerCase().includes(q)) out.push(n);
    if (out.length === SEARCH_HITS) break;
  }
  return out;
}

export function searchGlyph(n: ViewNode, mode: GraphMode): string {
  if (mode === "schema") return n.icon || "▢";
  return n.entity?.kind === "activity" ? "◆" : "●";
}

// ---- detail -----------------------------------------------------------------------------------

export const DETAIL_RELATIONS = 50;
export const DETAIL_SOURCES = 12;

export interface DetailRelation {
  outgoing: boolean;
  predicate: string;
  inferred: boolean;
  rule?: string;
  other: string;
}

/** Every relation of an entity, as the detail panel lists them (it shows the first 50). */
export function entityRelations(graph: ViewGraph, id: string): DetailRelation[] {
  const names = new Map(graph.nodes.map((n) => [n.id, n.name || n.id]));
  const out: DetailRelation[] = [];
  for (const l of graph.links) {
    const a = endId(l.source);
    const b = endId(l.target);
    if (a !== id && b !== id) continue;
    const other = a === id ? b : a;
    out.push({ outgoing: a === id, predicate: l.text, inferred: l.inferred, ...(l.rule ? { rule: l.rule } : {}), other: names.get(other) ?? other });
  }
  return out;
}

export const entitySources = (n: OntologyNode): OntologySource[] => n.sources.slice(0, DETAIL_SOURCES);

// ---- console ----------------------------------------------------------------------------------

export const CYPHER_PRESET = "MATCH (e:Entity) RETURN e.id AS id, e.name AS name, e.kind AS kind LIMIT 50";

/** A result cell's text: "null" for null, empty for a missing value, JSON for objects and arrays. */
export function cellText(v: unknown): string {
  if (v === null) return "null";
  if (v === undefined) return "";
  if (typeof v === "string") return v;
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

/** An instance value's text: empty for null or missing, JSON for objects, text otherwise. */
export function valueText(v: unknown): string {
  if (v == null) return "";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

export const percentDone = (done: number, total: number, phase: string): number =>
  total > 0 ? Math.round((done / total) * 100) : phase === "done" ? 100 : 0;
