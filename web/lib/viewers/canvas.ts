// A JSON Canvas board as read from its file, and the changes the canvas editor makes to it. The
// board keeps everything it does not understand (top-level keys, fields of nodes and edges, even
// entries of the node and edge lists that are not objects), so a file made by another canvas
// tool survives editing here.

export type CanvasSide = "top" | "bottom" | "left" | "right";

/** A node as the editor reads it; its other fields stay on the object as they were. */
export interface CanvasNode {
  id: string;
  type: string;
  x: number;
  y: number;
  width?: number;
  height?: number;
  color?: string;
  text?: string;
  file?: string;
  url?: string;
  label?: string;
  background?: string;
  [key: string]: unknown;
}

export interface CanvasEdge {
  id: string;
  fromNode: string;
  toNode: string;
  fromSide?: CanvasSide;
  toSide?: CanvasSide;
  color?: string;
  label?: string;
  [key: string]: unknown;
}

export interface CanvasBoard {
  /** The file's top-level object as read (its own `nodes` and `edges` included, never changed). */
  file: Record<string, unknown>;
  /** The file's node list as it stands; only its objects are nodes. */
  nodes: unknown[];
  edges: unknown[];
}

/** The board of a file's text, or the dictionary key of why it is not one. */
export type CanvasRead = { board: CanvasBoard; error?: undefined } | { board?: undefined; error: "file.canvas.invalid" };

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;
/** A node or edge entry: an object that is not an array. */
const isEntry = (v: unknown): v is Record<string, unknown> => isObject(v) && !Array.isArray(v);

/** A blank text is an empty board; otherwise the text must be JSON whose value is an object (an array counts, keyed by its indices). */
export function readCanvas(text: string): CanvasRead {
  if (text.trim() === "") return { board: { file: {}, nodes: [], edges: [] } };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { error: "file.canvas.invalid" };
  }
  if (!isObject(value)) return { error: "file.canvas.invalid" };
  const file: Record<string, unknown> = { ...value };
  return { board: { file, nodes: Array.isArray(file.nodes) ? file.nodes : [], edges: Array.isArray(file.edges) ? file.edges : [] } };
}

/** The file's text: its top-level object with `nodes` and `edges` replaced, two-space JSON without a final line feed. */
export function saveCanvas(board: CanvasBoard): string {
  return JSON.stringify({ ...board.file, nodes: board.nodes, edges: board.edges }, null, 2);
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

/** The entry read as a node: its numbers made finite (absent as 0), its id and type as text. Null for an entry that is not an object. */
function asNode(entry: unknown): CanvasNode | null {
  if (!isEntry(entry)) return null;
  return {
    ...entry,
    id: String(entry.id ?? ""),
    type: str(entry.type) ?? "",
    x: num(entry.x),
    y: num(entry.y),
    width: num(entry.width),
    height: num(entry.height),
  };
}

export function canvasNodes(board: CanvasBoard): CanvasNode[] {
  return board.nodes.map(asNode).filter((n): n is CanvasNode => n !== null);
}

const SIDES: readonly string[] = ["top", "bottom", "left", "right"];
const side = (v: unknown): CanvasSide | undefined => (typeof v === "string" && SIDES.includes(v) ? (v as CanvasSide) : undefined);

export function canvasEdges(board: CanvasBoard): CanvasEdge[] {
  const out: CanvasEdge[] = [];
  for (const e of board.edges) {
    if (!isEntry(e)) continue;
    out.push({
      ...e,
      id: String(e.id ?? ""),
      fromNode: String(e.fromNode ?? ""),
      toNode: String(e.toNode ?? ""),
      fromSide: side(e.fromSide),
      toSide: side(e.toSide),
    });
  }
  return out;
}

const isNode = (entry: unknown, id: string): entry is Record<string, unknown> => isEntry(entry) && String(entry.id ?? "") === id;

function withNodes(board: CanvasBoard, nodes: unknown[]): CanvasBoard {
  return { ...board, nodes };
}

/** The board with node `id` at (x, y); its other fields as they were. */
export function moveCanvasNode(board: CanvasBoard, id: string, x: number, y: number): CanvasBoard {
  return withNodes(
    board,
    board.nodes.map((n) => (isNode(n, id) ? { ...n, x, y } : n)),
  );
}

export function setCanvasNodeText(board: CanvasBoard, id: string, text: string): CanvasBoard {
  return withNodes(
    board,
    board.nodes.map((n) => (isNode(n, id) ? { ...n, text } : n)),
  );
}

/** The board without node `id` and without the edges that start or end at it. */
export function deleteCanvasNode(board: CanvasBoard, id: string): CanvasBoard {
  return {
    ...board,
    nodes: board.nodes.filter((n) => !isNode(n, id)),
    edges: board.edges.filter((e) => !(isEntry(e) && (String(e.fromNode ?? "") === id || String(e.toNode ?? "") === id))),
  };
}

export function addCanvasNode(board: CanvasBoard, node: CanvasNode): CanvasBoard {
  return withNodes(board, [...board.nodes, node]);
}

/** A fresh node id: the first 16 hex digits of a random UUID, or "n" and the time in hexadecimal where there is none. */
export function newCanvasNodeId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  return uuid ? uuid.replace(/-/g, "").slice(0, 16) : `n${Date.now().toString(16)}`;
}

export const CANVAS_TEXT_WIDTH = 220;
export const CANVAS_TEXT_HEIGHT = 120;

/** An empty text node whose top-left corner lies 100 left of and 60 above `centre` (whole units). */
export function newCanvasTextNode(centre: { x: number; y: number }, id: string = newCanvasNodeId()): CanvasNode {
  return {
    id,
    type: "text",
    text: "",
    x: Math.round(centre.x - 100),
    y: Math.round(centre.y - 60),
    width: CANVAS_TEXT_WIDTH,
    height: CANVAS_TEXT_HEIGHT,
  };
}

const PRESETS: Record<string, string> = { "1": "#fb464c", "2": "#e9973f", "3": "#e0de71", "4": "#44cf6e", "5": "#53dfdd", "6": "#a882ff" };

/** A preset number "1" to "6" as its colour; any other text as the CSS colour it names; nothing for no colour. */
export function canvasColor(color: unknown): string | undefined {
  if (typeof color !== "string" || color === "") return undefined;
  return PRESETS[color] ?? color;
}
