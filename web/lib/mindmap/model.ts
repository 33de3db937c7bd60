// The mind-map document as the front end holds it: sheets of topic trees with their relationships
// and floating notes, plus whatever a file made elsewhere carried that we do not interpret (kept
// under `extra` and written back unchanged).

export type Structure = "map" | "logic-right" | "logic-left" | "org-down" | "tree-right" | "radial";
export const STRUCTURES: readonly Structure[] = ["map", "logic-right", "logic-left", "org-down", "tree-right", "radial"];

export type BorderStyle = "solid" | "dashed" | "dotted" | "none";
export const BORDER_STYLES: readonly BorderStyle[] = ["solid", "dashed", "dotted", "none"];
export type TextStyle = "bold" | "italic" | "underline";
export const TEXT_STYLES: readonly TextStyle[] = ["bold", "italic", "underline"];

export type DocRefKind = "note" | "file" | "mindmap";
export type TopicRef =
  | { kind: DocRefKind; root: string; relPath: string; name?: string }
  | { kind: "reminder"; id: string; listName?: string; title?: string }
  | { kind: "calendar"; id: string; calendarName?: string; title?: string; startIso?: string }
  | { kind: "contact"; id: string; title?: string };

export interface TopicComment {
  id: string;
  text: string;
  createdAt: string;
  updatedAt?: string;
  author?: string;
}

export type Extra = Record<string, unknown>;

export interface Topic {
  id: string;
  title: string;
  children: Topic[];
  collapsed?: boolean;
  createdAt?: string;
  updatedAt?: string;
  note?: string;
  markers?: string[];
  labels?: string[];
  href?: string;
  refs?: TopicRef[];
  comments?: TopicComment[];
  icon?: string;
  fill?: string;
  textColor?: string;
  borderColor?: string;
  borderStyle?: BorderStyle;
  borderWidth?: number;
  textStyle?: TextStyle[];
  dueDate?: string;
  /** Unknown keys of the topic; those of its `children` and `notes` objects under CHILDREN_EXTRA and NOTES_EXTRA. */
  extra?: Extra;
}

export interface Relationship {
  id: string;
  fromId: string;
  toId: string;
  title?: string;
}

export interface FloatingNote {
  id: string;
  text: string;
  x: number;
  y: number;
  w?: number;
  color?: string;
  attachedTo?: string;
}

export interface Sheet {
  id: string;
  title: string;
  structure: Structure;
  root: Topic;
  relationships: Relationship[];
  notes?: FloatingNote[];
  /** Unknown keys of the sheet, and the root's class as read under ROOT_CLASS_KEY. */
  extra: Extra;
}

export interface MindmapDocument {
  sheets: Sheet[];
  activeSheetId: string;
}

export const CHILDREN_EXTRA = "__childrenExtra";
export const NOTES_EXTRA = "__notesExtra";
export const ROOT_CLASS_KEY = "__rootStructureClass";

/** The class written on a root topic for each structure. */
export const STRUCTURE_CLASSES: Readonly<Record<Structure, string>> = {
  map: "org.xmind.ui.map.unbalanced",
  "logic-right": "org.xmind.ui.logic.right",
  "logic-left": "org.xmind.ui.logic.left",
  "org-down": "org.xmind.ui.org-chart.down",
  "tree-right": "org.xmind.ui.tree.right",
  radial: "orvane:map.radial",
};

/** The structure a root's class stands for (logic-right for none or one we do not know). */
export function structureOfClass(cls: unknown): Structure {
  if (typeof cls !== "string") return "logic-right";
  if (cls.includes("radial")) return "radial";
  if (cls.includes("map")) return "map";
  if (cls.includes("logic.left")) return "logic-left";
  if (cls.includes("logic")) return "logic-right";
  if (cls.includes("org-chart")) return "org-down";
  if (cls.includes("tree")) return "tree-right";
  return "logic-right";
}

/** A new id: a random UUID without dashes, or "t" and 16 random base-36 characters where none can be made. */
export function newId(): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID().replace(/-/g, "");
  let s = "t";
  for (let i = 0; i < 16; i++) s += Math.floor(Math.random() * 36).toString(36);
  return s;
}

/** The active sheet: the one with `activeSheetId`, else the first. */
export function activeSheet(doc: MindmapDocument): Sheet {
  return doc.sheets.find((s) => s.id === doc.activeSheetId) ?? doc.sheets[0];
}

const TASK = /^\[( |x|X)?\] /;

/** A task title ("[ ] ", "[] ", "[x] ", "[X] "): whether checked and its label; null for other titles. */
export function taskOf(title: string): { checked: boolean; label: string } | null {
  const m = TASK.exec(title);
  return m ? { checked: m[1] === "x" || m[1] === "X", label: title.slice(m[0].length) } : null;
}

export type TopicStatus = "done" | "in-progress" | "none";
const DONE_MARKERS = new Set(["task-done", "symbol-check", "task-100"]);
const PROGRESS_MARKERS = new Set(["start", "oct", "quarter", "3oct", "half", "5oct", "3quar", "7oct"].map((s) => `task-${s}`));

export function topicStatus(topic: Pick<Topic, "markers">): TopicStatus {
  const markers = topic.markers ?? [];
  if (markers.some((m) => DONE_MARKERS.has(m))) return "done";
  if (markers.some((m) => PROGRESS_MARKERS.has(m))) return "in-progress";
  return "none";
}

/** The digit of the first "priority-<digit>" marker; null without one. */
export function topicPriority(topic: Pick<Topic, "markers">): number | null {
  for (const m of topic.markers ?? []) {
    const hit = /^priority-(\d)$/.exec(m);
    if (hit) return Number(hit[1]);
  }
  return null;
}

/** "<kind>:<id>" for reminders, events and contacts; "<kind>:<root>:<relPath>" for documents. */
export function refKey(ref: TopicRef): string {
  return "id" in ref ? `${ref.kind}:${ref.id}` : `${ref.kind}:${ref.root}:${ref.relPath}`;
}

/** Every topic of the tree, in pre-order. */
export function* walkTopics(topic: Topic): Generator<Topic> {
  const stack: Topic[] = [topic];
  while (stack.length > 0) {
    const t = stack.pop()!;
    yield t;
    for (let i = t.children.length - 1; i >= 0; i--) stack.push(t.children[i]);
  }
}
