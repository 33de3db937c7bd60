// What the topic menu does to a topic: style presets, border, thickness, text style, icon, memo,
// comments, done, refs, and splitting a branch off to a sheet or a one-sheet document. Pure, as
// the other operations are.
import {
  type BorderStyle,
  type MindmapDocument,
  newId,
  type Sheet,
  type TextStyle,
  type Topic,
  type TopicComment,
  type TopicRef,
  refKey,
  taskOf,
} from "./model";
import { findParent, findTopic, splitBranch, updateTopic } from "./ops";
import type { TopicContext } from "./suggest";

export interface StylePreset {
  id: string;
  fill?: string;
  text?: string;
  border?: string;
}

/** The presets in the order the menu offers them; "default" clears all three colours. */
export const STYLE_PRESETS: readonly StylePreset[] = [
  { id: "default" },
  { id: "red", fill: "#e0564b", text: "#ffffff", border: "#b23c33" },
  { id: "orange", fill: "#d98430", text: "#ffffff", border: "#ad6621" },
  { id: "yellow", fill: "#d2ab2e", text: "#3a2f0b", border: "#a5851f" },
  { id: "green", fill: "#4f9d52", text: "#ffffff", border: "#3c7d3f" },
  { id: "teal", fill: "#34a39c", text: "#ffffff", border: "#277d78" },
  { id: "blue", fill: "#4189df", text: "#ffffff", border: "#2f6bb5" },
  { id: "purple", fill: "#9460cf", text: "#ffffff", border: "#7444a8" },
  { id: "pink", fill: "#d364ab", text: "#ffffff", border: "#ad4a88" },
  { id: "red-soft", fill: "#fbe9e7", text: "#b23c33", border: "#f0c4bf" },
  { id: "amber-soft", fill: "#fbf3d6", text: "#8a6d15", border: "#efe0a6" },
  { id: "green-soft", fill: "#e6f4e7", text: "#3c7d3f", border: "#c5e3c6" },
  { id: "blue-soft", fill: "#e6f0fb", text: "#2f6bb5", border: "#c3dbf5" },
  { id: "purple-soft", fill: "#f2e9fb", text: "#7444a8", border: "#dcc6f0" },
  { id: "gray", fill: "#eceef1", text: "#3a3f45", border: "#d3d8de" },
  { id: "black-yellow", fill: "#1c1c1a", text: "#eef85a", border: "#000000" },
  { id: "yellow-black", fill: "#eef85a", text: "#1c1c1a", border: "#e1ec45" },
  { id: "black-white", fill: "#1c1c1a", text: "#ffffff", border: "#000000" },
  { id: "white-black", fill: "#ffffff", text: "#1c1c1a", border: "#d3d8de" },
];

/** The preset the topic's colours match ("default" for none), or null for colours of its own. */
export function presetOf(t: Pick<Topic, "fill" | "textColor" | "borderColor">): string | null {
  const hit = STYLE_PRESETS.find((p) => p.fill === t.fill && p.text === t.textColor && p.border === t.borderColor);
  return hit?.id ?? null;
}

export type TopicFields = Partial<Omit<Topic, "id" | "children">>;

/** The fields a preset writes (undefined clears). */
export function presetFields(id: string): TopicFields {
  const p = STYLE_PRESETS.find((x) => x.id === id) ?? STYLE_PRESETS[0];
  return { fill: p.fill, textColor: p.text, borderColor: p.border };
}

/** Choosing the current border style or thickness clears it; another replaces it. */
export const toggledBorder = (t: Topic, style: BorderStyle): TopicFields => ({ borderStyle: t.borderStyle === style ? undefined : style });
export const toggledWidth = (t: Topic, width: number): TopicFields => ({ borderWidth: t.borderWidth === width ? undefined : width });
export const toggledIcon = (t: Topic, icon: string | null): TopicFields => ({ icon: icon === null || t.icon === icon ? undefined : icon });

/** Bold, italic and underline each toggle; none left clears the field. */
export function toggledTextStyle(t: Topic, style: TextStyle): TopicFields {
  const now = t.textStyle ?? [];
  const next = now.includes(style) ? now.filter((s) => s !== style) : [...now, style];
  return { textStyle: next.length > 0 ? next : undefined };
}

/** "[x] " before the label when done, "[] " when not; a plain title becomes a task. */
export function withDone(title: string, done: boolean): string {
  const task = taskOf(title);
  return `${done ? "[x]" : "[]"} ${task ? task.label : title}`;
}

/** The memo as the dialog saves it: trimmed; an empty one removes it. Null when nothing changes. */
export function memoFields(t: Topic, text: string): TopicFields | null {
  const next = text.trim();
  if (next === (t.note ?? "")) return null;
  return { note: next === "" ? undefined : next };
}

export function addComment(t: Topic, text: string, now = new Date().toISOString()): TopicFields {
  const comment: TopicComment = { id: newId(), text, createdAt: now };
  return { comments: [...(t.comments ?? []), comment] };
}

/** The comment with new text and `updatedAt`; null when the text is unchanged or the comment unknown. */
export function editComment(t: Topic, id: string, text: string, now = new Date().toISOString()): TopicFields | null {
  const old = t.comments?.find((c) => c.id === id);
  if (!old || old.text === text) return null;
  return { comments: t.comments!.map((c) => (c.id === id ? { ...c, text, updatedAt: now } : c)) };
}

export function deleteComment(t: Topic, id: string): TopicFields {
  const rest = (t.comments ?? []).filter((c) => c.id !== id);
  return { comments: rest.length > 0 ? rest : undefined };
}

/** The topic's refs with `ref` added, unless one with the same key is there already. */
export function withRef(t: Topic, ref: TopicRef): TopicFields | null {
  if ((t.refs ?? []).some((r) => refKey(r) === refKey(ref))) return null;
  return { refs: [...(t.refs ?? []), ref] };
}

export function withoutRef(t: Topic, ref: TopicRef): TopicFields {
  const rest = (t.refs ?? []).filter((r) => refKey(r) !== refKey(ref));
  return { refs: rest.length > 0 ? rest : undefined };
}

/** Applies `fn`'s fields to the topic (a null answer changes nothing). */
export function changeTopic(root: Topic, id: string, fn: (t: Topic) => TopicFields | null, now?: string): Topic {
  const t = findTopic(root, id);
  const fields = t && fn(t);
  return fields ? updateTopic(root, id, fields, now) : root;
}

/** The label a split-off branch is named by: its title without the task prefix, or `empty`. */
export function branchLabel(t: Topic, empty: string): string {
  const label = (taskOf(t.title)?.label ?? t.title).trim();
  return label === "" ? empty : label;
}

/**
 * The branch `topicId` of the sheet `sheetId` made a new sheet after it (with the sheet's
 * structure and the relationships inside the branch), active. Null for the root or an unknown topic.
 */
export function splitToSheet(
  doc: MindmapDocument,
  sheetId: string,
  topicId: string,
  title: string,
  sheetIdOf: (id: string) => string = (id) => id,
): MindmapDocument | null {
  const at = doc.sheets.findIndex((s) => s.id === sheetId);
  if (at < 0) return null;
  const split = splitBranch(doc.sheets[at], topicId);
  if (!split) return null;
  const sheet: Sheet = {
    id: sheetIdOf(newId()),
    title,
    structure: doc.sheets[at].structure,
    root: split.branch,
    relationships: split.relationships,
    extra: {},
  };
  const sheets = [...doc.sheets];
  sheets[at] = split.sheet;
  sheets.splice(at + 1, 0, sheet);
  return { sheets, activeSheetId: sheet.id };
}

/** The branch as a one-sheet document of its own, and the sheet it leaves behind. Null for the root or an unknown topic. */
export function splitToDocument(sheet: Sheet, topicId: string, title: string): { doc: MindmapDocument; rest: Sheet } | null {
  const split = splitBranch(sheet, topicId);
  if (!split) return null;
  const id = newId();
  return {
    doc: {
      sheets: [{ id, title, structure: sheet.structure, root: split.branch, relationships: split.relationships, extra: {} }],
      activeSheetId: id,
    },
    rest: split.sheet,
  };
}

/** The root's descendants as the whole-map review reads them: two blanks per level, "- " and the title, at most 60 lines. */
export function reviewOutline(root: Topic, maxLines = 60): string {
  const out: string[] = [];
  const visit = (t: Topic, depth: number) => {
    for (const c of t.children) {
      if (out.length >= maxLines) return;
      if (c.title.trim() !== "") out.push(`${"  ".repeat(depth)}- ${c.title.trim()}`);
      visit(c, depth + 1);
    }
  };
  visit(root, 0);
  return out.join("\n");
}

const labelOf = (t: Topic) => (taskOf(t.title)?.label ?? t.title).trim();

/** What the AI aids are told about a topic: its label, memo, parent, up to 8 siblings, (for a review) up to 20 children, and its refs. */
export function topicContext(root: Topic, id: string, options: { children?: boolean } = {}): TopicContext {
  const t = findTopic(root, id);
  if (!t) return { title: "" };
  const parent = findParent(root, id);
  const siblings = parent
    ? parent.children
        .filter((c) => c.id !== id)
        .map(labelOf)
        .filter(Boolean)
        .slice(0, 8)
    : [];
  const children = t.children.map(labelOf).filter(Boolean).slice(0, 20);
  const refs = (t.refs ?? []).map((r) => ("relPath" in r ? r.relPath : r.id));
  return {
    title: labelOf(t),
    ...(t.note ? { note: t.note } : {}),
    ...(parent ? { parentTitle: labelOf(parent) } : {}),
    ...(siblings.length ? { siblingTitles: siblings } : {}),
    ...(options.children && children.length ? { childTitles: children } : {}),
    ...(refs.length ? { refs } : {}),
  };
}
