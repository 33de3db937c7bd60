// Copied branches on the clipboard: a topic with its subtree and the relationships inside it, as
// JSON of a fixed kind and version. Reading is strict and bounded, as the text comes from outside.
import { newId, type Relationship, type Sheet, type Topic, walkTopics } from "./model";
import { addChild, findTopic } from "./ops";

export const CLIPBOARD_TYPE = "application/x-orvane-mindmap-topic+json";
export const CLIPBOARD_KIND = "orvane/mindmap-topic";
export const MAX_CLIPBOARD_CHARS = 5_000_000;
export const MAX_CLIPBOARD_DEPTH = 256;
export const MAX_CLIPBOARD_TOPICS = 10_000;

export interface ClipboardBranch {
  kind: typeof CLIPBOARD_KIND;
  version: 1;
  topic: Topic;
  relationships: Relationship[];
}

/** The branch `topicId` of the sheet with the relationships that have both ends inside it; null for an unknown topic. */
export function makeBranch(sheet: Sheet, topicId: string): ClipboardBranch | null {
  const topic = findTopic(sheet.root, topicId);
  if (!topic) return null;
  const ids = new Set([...walkTopics(topic)].map((t) => t.id));
  return { kind: CLIPBOARD_KIND, version: 1, topic, relationships: sheet.relationships.filter((r) => ids.has(r.fromId) && ids.has(r.toId)) };
}

export function serializeBranch(branch: ClipboardBranch): string {
  return JSON.stringify(branch);
}

/** The branch as plain text: its title, then each descendant indented two blanks per level below the first, after "- ". */
export function branchOutline(topic: Topic): string {
  const lines = [topic.title];
  const visit = (t: Topic, depth: number) => {
    for (const c of t.children) {
      lines.push(`${"  ".repeat(depth)}- ${c.title}`);
      visit(c, depth + 1);
    }
  };
  visit(topic, 0);
  return lines.join("\n");
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Checks the topic tree without recursion; false past the depth or size limits or for a malformed topic. */
function validTree(topic: unknown, ids: Set<string>): boolean {
  const stack: Array<[unknown, number]> = [[topic, 1]];
  let count = 0;
  while (stack.length > 0) {
    const [t, depth] = stack.pop()!;
    if (depth > MAX_CLIPBOARD_DEPTH || ++count > MAX_CLIPBOARD_TOPICS) return false;
    if (!isObject(t) || typeof t.id !== "string" || typeof t.title !== "string" || !Array.isArray(t.children)) return false;
    ids.add(t.id);
    for (const c of t.children) stack.push([c, depth + 1]);
  }
  return true;
}

/** A branch read from clipboard text; null when the text is not one (see the limits above). */
export function parseBranch(text: string): ClipboardBranch | null {
  if (text.length > MAX_CLIPBOARD_CHARS) return null;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(v) || v.kind !== CLIPBOARD_KIND || v.version !== 1 || !Array.isArray(v.relationships)) return null;
  const ids = new Set<string>();
  if (!validTree(v.topic, ids)) return null;
  for (const r of v.relationships) {
    if (!isObject(r) || typeof r.id !== "string" || typeof r.fromId !== "string" || typeof r.toId !== "string") return null;
    if (r.title !== undefined && typeof r.title !== "string") return null;
    if (!ids.has(r.fromId) || !ids.has(r.toId)) return null;
  }
  return v as unknown as ClipboardBranch;
}

/**
 * The sheet with the branch pasted as the last child of `targetId` (unfolded): every topic and
 * relationship under a new id that no topic or relationship of the sheet has, every topic created
 * `now` and not yet updated. The same sheet for an unknown target.
 */
export function pasteBranch(sheet: Sheet, targetId: string, branch: ClipboardBranch, now = new Date().toISOString()): Sheet {
  if (!findTopic(sheet.root, targetId)) return sheet;
  const taken = new Set([...walkTopics(sheet.root)].map((t) => t.id));
  for (const r of sheet.relationships) taken.add(r.id);
  const fresh = () => {
    let id = newId();
    while (taken.has(id)) id = newId();
    taken.add(id);
    return id;
  };
  const ids = new Map<string, string>();
  const copy = (t: Topic): Topic => {
    const id = fresh();
    ids.set(t.id, id);
    const { updatedAt: _u, ...rest } = t;
    return { ...rest, id, createdAt: now, children: t.children.map(copy) };
  };
  const topic = copy(branch.topic);
  const relationships = branch.relationships.map((r) => ({
    ...r,
    id: fresh(),
    fromId: ids.get(r.fromId) ?? r.fromId,
    toId: ids.get(r.toId) ?? r.toId,
  }));
  return { ...sheet, root: addChild(sheet.root, targetId, topic), relationships: [...sheet.relationships, ...relationships] };
}
