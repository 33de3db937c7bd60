// The sticky note's operations: the payload built from the note, the stored view applied to and
// derived from the shown items, moves, the reminders' sync, progress, grouping and the menu's place.
import { cleanText, MAX_ITEMS, MAX_TEXT, type StickyItem, type StickyPayload } from "./payload";
import type { CustomItem, StickyNote, StickyView } from "./store";

/** An item's key in the view store. */
export const itemKey = (item: Pick<StickyItem, "source" | "id">) => `${item.source}:${item.id}`;

export interface ShownItem extends StickyItem {
  priority?: "high";
}

/** The payload: the note's reminders, then its selected own notes (never completed). */
export function buildPayload(title: string, note: StickyNote): StickyPayload {
  const items: StickyItem[] = [
    ...note.reminders.map((r) => ({ ...r, source: "reminder" as const })),
    ...note.customItems.filter((c) => c.selected).map((c) => ({ id: c.id, text: c.text, source: "custom" as const, completed: false })),
  ];
  return { title, items };
}

/** Icons and priorities by key, then the stored order's keys first, then the rest in their own order. */
export function applyView(items: readonly StickyItem[], view: StickyView): ShownItem[] {
  const shown = items.map((item): ShownItem => {
    const key = itemKey(item);
    const out: ShownItem = { ...item };
    const icon = view.icons[key];
    if (icon) out.icon = icon;
    if (view.priorities[key] === "high") out.priority = "high";
    return out;
  });
  const rank = new Map(view.order.map((k, i) => [k, i]));
  const ordered = shown.filter((i) => rank.has(itemKey(i))).sort((a, b) => rank.get(itemKey(a))! - rank.get(itemKey(b))!);
  return [...ordered, ...shown.filter((i) => !rank.has(itemKey(i)))];
}

/** The view of the shown items: their keys first, then the old order's other keys (at most 200). */
export function deriveView(items: readonly ShownItem[], old: StickyView): StickyView {
  const keys = items.map(itemKey);
  const present = new Set(keys);
  const order = [...keys, ...old.order.filter((k) => !present.has(k))].slice(0, MAX_ITEMS);
  const icons = { ...old.icons };
  const priorities = { ...old.priorities };
  for (const item of items) {
    const key = itemKey(item);
    if (item.icon) icons[key] = item.icon;
    else delete icons[key];
    if (item.priority === "high") priorities[key] = "high";
    else delete priorities[key];
  }
  return { order, icons, priorities };
}

/** `moved` placed before `target`, or after it; the list unchanged when either is missing or they are one. */
export function moveItem<T extends Pick<StickyItem, "source" | "id">>(items: readonly T[], moved: string, target: string, after: boolean): T[] {
  if (moved === target) return [...items];
  const from = items.findIndex((i) => itemKey(i) === moved);
  if (from < 0 || !items.some((i) => itemKey(i) === target)) return [...items];
  const rest = items.filter((_, i) => i !== from);
  const at = rest.findIndex((i) => itemKey(i) === target) + (after ? 1 : 0);
  return [...rest.slice(0, at), items[from], ...rest.slice(at)];
}

/** One place up (-1) or down (+1); unchanged at the ends. */
export function stepItem<T extends Pick<StickyItem, "source" | "id">>(items: readonly T[], key: string, step: -1 | 1): T[] {
  const from = items.findIndex((i) => itemKey(i) === key);
  const to = from + step;
  if (from < 0 || to < 0 || to >= items.length) return [...items];
  const out = [...items];
  [out[from], out[to]] = [out[to], out[from]];
  return out;
}

export interface CurrentReminder {
  id: string;
  title: string;
  completed: boolean;
  dueIso?: string;
  listName?: string;
}

/**
 * The items against the current open reminders: own notes unchanged; a reminder item dropped
 * when its reminder is gone or completed, else given its title, completion, due date and list.
 */
export function syncWithReminders<T extends StickyItem>(items: readonly T[], reminders: readonly CurrentReminder[]): T[] {
  const byId = new Map(reminders.map((r) => [r.id, r]));
  const out: T[] = [];
  for (const item of items) {
    if (item.source !== "reminder") {
      out.push(item);
      continue;
    }
    const r = byId.get(item.id);
    if (!r || r.completed) continue;
    const next = { ...item, text: cleanText(r.title) ?? item.text, completed: false };
    const due = cleanText(r.dueIso);
    const group = cleanText(r.listName);
    if (due) next.dueIso = due;
    else delete next.dueIso;
    if (group) next.group = group;
    else delete next.group;
    out.push(next);
  }
  return out;
}

/** Whether two item lists show the same thing. */
export const sameItems = (a: readonly StickyItem[], b: readonly StickyItem[]) => JSON.stringify(a) === JSON.stringify(b);

export function progress(items: readonly StickyItem[]): { completed: number; total: number } {
  return { completed: items.filter((i) => i.completed).length, total: items.length };
}

/** The incomplete reminders grouped by list name (in first-seen order; "" for no list). */
export function groupReminders<T extends CurrentReminder>(reminders: readonly T[]): Array<{ name: string; items: T[] }> {
  const groups = new Map<string, T[]>();
  for (const r of reminders) {
    if (r.completed) continue;
    const name = r.listName ?? "";
    groups.set(name, [...(groups.get(name) ?? []), r]);
  }
  return [...groups].map(([name, items]) => ({ name, items }));
}

export const MENU_WIDTH = 168;

/** The importance menu's place at the pointer, kept inside the page. */
export function clampMenu(x: number, y: number, pageWidth: number, pageHeight: number): { x: number; y: number } {
  const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, Math.max(lo, hi)));
  return { x: clamp(x, 4, pageWidth - 172), y: clamp(y, 4, pageHeight - 80) };
}

/** A new own note's id: a random UUID, else "sticky-" and the time. */
export function newItemId(now: number = Date.now()): string {
  return typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : `sticky-${now}`;
}

/** A new own note (selected), or null for a blank text. */
export function newCustomItem(text: string): CustomItem | null {
  const clean = cleanText(text, MAX_TEXT);
  return clean ? { id: newItemId(), text: clean, selected: true } : null;
}

/** The expanded size remembered before folding. */
export function expandedSize(width: number, height: number): { width: number; height: number } {
  return { width: Math.max(280, width), height: Math.max(240, height) };
}
