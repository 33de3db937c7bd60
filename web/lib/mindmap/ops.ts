// The operations the editor performs on a document. Pure: each answers a new value and leaves its
// input untouched, and answers the very same object when nothing changes.
import { type FloatingNote, type MindmapDocument, newId, type Relationship, type Sheet, type Topic, walkTopics } from "./model";

export function findTopic(root: Topic, id: string): Topic | null {
  for (const t of walkTopics(root)) if (t.id === id) return t;
  return null;
}

export function findParent(root: Topic, id: string): Topic | null {
  for (const t of walkTopics(root)) if (t.children.some((c) => c.id === id)) return t;
  return null;
}

/** `root` with the topic `id` replaced by `fn`'s answer (the same tree when it answers the topic unchanged or none has that id). */
export function mapTopic(root: Topic, id: string, fn: (t: Topic) => Topic): Topic {
  if (root.id === id) return fn(root);
  let changed = false;
  const children = root.children.map((c) => {
    const next = mapTopic(c, id, fn);
    if (next !== c) changed = true;
    return next;
  });
  return changed ? { ...root, children } : root;
}

/** Merges `fields` into the topic; `updatedAt` becomes `now`. */
export function updateTopic(root: Topic, id: string, fields: Partial<Omit<Topic, "id" | "children">>, now = new Date().toISOString()): Topic {
  return mapTopic(root, id, (t) => ({ ...t, ...fields, updatedAt: now }));
}

/** Appends `child` to the topic's children and unfolds it. */
export function addChild(root: Topic, parentId: string, child: Topic): Topic {
  return mapTopic(root, parentId, (t) => ({ ...t, children: [...t.children, child], collapsed: false }));
}

/** Inserts `sibling` right after the topic; nothing for the root. */
export function addSibling(root: Topic, id: string, sibling: Topic): Topic {
  const parent = findParent(root, id);
  if (!parent) return root;
  return mapTopic(root, parent.id, (p) => {
    const at = p.children.findIndex((c) => c.id === id);
    return { ...p, children: [...p.children.slice(0, at + 1), sibling, ...p.children.slice(at + 1)] };
  });
}

/** Removes the topic with its subtree; nothing for the root. */
export function deleteTopic(root: Topic, id: string): Topic {
  const parent = findParent(root, id);
  if (!parent) return root;
  return mapTopic(root, parent.id, (p) => ({ ...p, children: p.children.filter((c) => c.id !== id) }));
}

/** Folds or unfolds a topic that has children. */
export function toggleFold(root: Topic, id: string): Topic {
  return mapTopic(root, id, (t) => (t.children.length === 0 ? t : { ...t, collapsed: !t.collapsed }));
}

/**
 * Moves the topic `id` into `targetId`'s children at `index` (clamped; the end when absent) and
 * unfolds the target. Refused (the same tree) for the root, the topic itself or a target inside
 * the topic's subtree.
 */
export function moveTopic(root: Topic, id: string, targetId: string, index?: number): Topic {
  if (id === targetId || id === root.id) return root;
  const source = findTopic(root, id);
  if (!source || findTopic(source, targetId) || !findTopic(root, targetId)) return root;
  const without = deleteTopic(root, id);
  return mapTopic(without, targetId, (t) => {
    const at = index === undefined ? t.children.length : Math.max(0, Math.min(index, t.children.length));
    return { ...t, children: [...t.children.slice(0, at), source, ...t.children.slice(at)], collapsed: false };
  });
}

function idsOf(topic: Topic): Set<string> {
  const ids = new Set<string>();
  for (const t of walkTopics(topic)) ids.add(t.id);
  return ids;
}

/**
 * Takes the branch `id` off the sheet (not the root): the sheet without it, the branch, and the
 * relationships with both ends inside it. Those with one end inside are dropped. Null for the root
 * or an unknown topic.
 */
export function splitBranch(sheet: Sheet, id: string): { sheet: Sheet; branch: Topic; relationships: Relationship[] } | null {
  if (id === sheet.root.id) return null;
  const branch = findTopic(sheet.root, id);
  if (!branch) return null;
  const inside = idsOf(branch);
  const within = sheet.relationships.filter((r) => inside.has(r.fromId) && inside.has(r.toId));
  const rest = sheet.relationships.filter((r) => !inside.has(r.fromId) && !inside.has(r.toId));
  return { sheet: { ...sheet, root: deleteTopic(sheet.root, id), relationships: rest }, branch, relationships: within };
}

/** The sheet `id` changed by `fn`. */
export function updateSheet(doc: MindmapDocument, id: string, fn: (s: Sheet) => Sheet): MindmapDocument {
  let changed = false;
  const sheets = doc.sheets.map((s) => {
    if (s.id !== id) return s;
    const next = fn(s);
    if (next !== s) changed = true;
    return next;
  });
  return changed ? { ...doc, sheets } : doc;
}

/** The sheet's root replaced by `root`. */
export function setSheetRoot(doc: MindmapDocument, id: string, root: Topic): MindmapDocument {
  return updateSheet(doc, id, (s) => (s.root === root ? s : { ...s, root }));
}

/** Deletes a sheet unless it is the only one; when it was active, the sheet now at its place (or the last) becomes active. */
export function deleteSheet(doc: MindmapDocument, id: string): MindmapDocument {
  const at = doc.sheets.findIndex((s) => s.id === id);
  if (at < 0 || doc.sheets.length <= 1) return doc;
  const sheets = doc.sheets.filter((s) => s.id !== id);
  const activeSheetId =
    doc.activeSheetId === id || !sheets.some((s) => s.id === doc.activeSheetId) ? (sheets[at] ?? sheets[sheets.length - 1]).id : doc.activeSheetId;
  return { sheets, activeSheetId };
}

export function addFloatingNote(sheet: Sheet, note: Omit<FloatingNote, "id"> & { id?: string }): Sheet {
  return { ...sheet, notes: [...(sheet.notes ?? []), { ...note, id: note.id ?? newId() }] };
}

export function updateFloatingNote(sheet: Sheet, id: string, fields: Partial<Omit<FloatingNote, "id">>): Sheet {
  if (!sheet.notes?.some((n) => n.id === id)) return sheet;
  return { ...sheet, notes: sheet.notes.map((n) => (n.id === id ? { ...n, ...fields } : n)) };
}

export function deleteFloatingNote(sheet: Sheet, id: string): Sheet {
  if (!sheet.notes?.some((n) => n.id === id)) return sheet;
  return { ...sheet, notes: sheet.notes.filter((n) => n.id !== id) };
}
