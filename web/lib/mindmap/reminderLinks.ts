// Topics and reminders: which topics of a subtree are still to be made reminders, the reminders a
// subtree links already, linking the made ones, importing picked reminders as child topics, and
// disconnecting a topic from its reminders (the reminders themselves stay). Pure.
import { newId, type Topic, type TopicRef, taskOf, walkTopics } from "./model";
import { addChild, findTopic, mapTopic } from "./ops";

export type ReminderRef = Extract<TopicRef, { kind: "reminder" }>;

/** A reminder as a picker hands it out. */
export interface PickedReminderItem {
  id: string;
  title: string;
  listName?: string;
  dueIso?: string;
  notes?: string;
}

/** What the host makes a reminder of, keyed by its topic. */
export interface TopicReminderItem {
  topicId: string;
  title: string;
  dueIso?: string;
  notes?: string;
}

export interface ReminderLink {
  topicId: string;
  ref: ReminderRef;
}

const reminderRefsOf = (t: Topic): ReminderRef[] => (t.refs ?? []).filter((r): r is ReminderRef => r.kind === "reminder");
const labelOf = (t: Topic) => (taskOf(t.title)?.label ?? t.title).trim();

/** The reminder ids linked anywhere in the subtree of `id` (none for an unknown topic), each once. */
export function subtreeReminderIds(root: Topic, id: string): string[] {
  const top = findTopic(root, id);
  if (!top) return [];
  const ids = new Set<string>();
  for (const t of walkTopics(top)) for (const r of reminderRefsOf(t)) ids.add(r.id);
  return [...ids];
}

/** Every topic of the subtree without a reminder ref and with a label that is not blank, as a reminder to make. */
export function subtreeReminderItems(root: Topic, id: string): TopicReminderItem[] {
  const top = findTopic(root, id);
  if (!top) return [];
  const out: TopicReminderItem[] = [];
  for (const t of walkTopics(top)) {
    const title = labelOf(t);
    if (title === "" || reminderRefsOf(t).length > 0) continue;
    const notes = t.note?.trim();
    out.push({ topicId: t.id, title, ...(t.dueDate ? { dueIso: t.dueDate } : {}), ...(notes ? { notes } : {}) });
  }
  return out;
}

/** The links added to their topics; a reminder a topic links already is not added twice, unknown topics are passed over. */
export function withReminderLinks(root: Topic, links: readonly ReminderLink[], now = new Date().toISOString()): Topic {
  let next = root;
  for (const { topicId, ref } of links) {
    next = mapTopic(next, topicId, (t) =>
      reminderRefsOf(t).some((r) => r.id === ref.id) ? t : { ...t, refs: [...(t.refs ?? []), ref], updatedAt: now },
    );
  }
  return next;
}

/** The topic's ref to a picked reminder. */
export function reminderRef(r: Pick<PickedReminderItem, "id" | "title" | "listName">): ReminderRef {
  return { kind: "reminder", id: r.id, ...(r.listName ? { listName: r.listName } : {}), title: r.title };
}

/**
 * The picked reminders as new children of `parentId`: each with a title that is not blank and not
 * linked in the subtree yet (nor picked twice) becomes a topic with that title, its due date, its
 * notes as memo and a ref to it. Answers the tree and the new topics' ids.
 */
export function withImportedReminders(
  root: Topic,
  parentId: string,
  picked: readonly PickedReminderItem[],
  now = new Date().toISOString(),
): { root: Topic; added: string[] } {
  if (!findTopic(root, parentId)) return { root, added: [] };
  const linked = new Set(subtreeReminderIds(root, parentId));
  let next = root;
  const added: string[] = [];
  for (const r of picked) {
    const title = r.title.trim();
    if (title === "" || linked.has(r.id)) continue;
    linked.add(r.id);
    const notes = r.notes?.trim();
    const child: Topic = {
      id: newId(),
      title,
      children: [],
      createdAt: now,
      refs: [reminderRef({ ...r, title })],
      ...(r.dueIso ? { dueDate: r.dueIso } : {}),
      ...(notes ? { note: notes } : {}),
    };
    next = addChild(next, parentId, child);
    added.push(child.id);
  }
  return { root: next, added };
}

/** The topic without its reminder refs (the other refs stay); null when it has none. */
export function withoutReminderRefs(t: Topic): { refs: TopicRef[] | undefined } | null {
  if (reminderRefsOf(t).length === 0) return null;
  const rest = (t.refs ?? []).filter((r) => r.kind !== "reminder");
  return { refs: rest.length > 0 ? rest : undefined };
}

/** How many reminder refs the topic has. */
export const reminderRefCount = (t: Topic): number => reminderRefsOf(t).length;

/**
 * The host's answer to a creation read against the items it was given: each created reminder
 * whose key is one of the items' topics becomes a link (titled as its item); a created one that
 * matches no item counts as failed, as every failure does.
 */
export function linksOfCreated(
  items: readonly TopicReminderItem[],
  result: { created: readonly { key: string; id: string }[]; failed: readonly unknown[] },
  listName: string,
): { links: ReminderLink[]; failed: number } {
  const byTopic = new Map(items.map((i) => [i.topicId, i]));
  const links: ReminderLink[] = [];
  let failed = result.failed.length;
  for (const { key, id } of result.created) {
    const item = byTopic.get(key);
    if (!item) failed += 1;
    else links.push({ topicId: key, ref: reminderRef({ id, title: item.title, listName }) });
  }
  return { links, failed };
}
