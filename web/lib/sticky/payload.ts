// The sticky note's payload: the PiP target "sticky://" + the URI-component encoding of the JSON
// text of {title, items}, read by strict rules so that a malformed target is simply not one.

export const STICKY_PREFIX = "sticky://";
export const MAX_ITEMS = 200;
export const MAX_TEXT = 500;
export const MAX_TITLE = 120;

export type StickySource = "reminder" | "custom";

export interface StickyItem {
  id: string;
  text: string;
  source: StickySource;
  completed: boolean;
  dueIso?: string;
  group?: string;
  icon?: string;
}

export interface StickyPayload {
  title: string;
  items: StickyItem[];
}

type Obj = Record<string, unknown>;
export const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

/** A string trimmed and cut at `max` characters; null when it is not a string or ends up empty. */
export function cleanText(v: unknown, max = MAX_TEXT): string | null {
  if (typeof v !== "string") return null;
  const text = [...v.trim()].slice(0, max).join("");
  return text === "" ? null : text;
}

/** An item by the payload's rules; null when a required field is missing or wrong. */
export function readItem(v: unknown): StickyItem | null {
  if (!isObject(v)) return null;
  const id = cleanText(v.id);
  const text = cleanText(v.text);
  if (!id || !text || (v.source !== "reminder" && v.source !== "custom")) return null;
  const item: StickyItem = { id, text, source: v.source, completed: v.completed === true };
  const dueIso = cleanText(v.dueIso);
  const group = cleanText(v.group);
  const icon = cleanText(v.icon);
  if (dueIso) item.dueIso = dueIso;
  if (group) item.group = group;
  if (icon) item.icon = icon;
  return item;
}

/** Valid entries, first of each id kept, at most `max`. */
export function uniqueById<T extends { id: string }>(list: unknown, read: (v: unknown) => T | null, max = MAX_ITEMS): T[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const out: T[] = [];
  for (const raw of list) {
    const item = read(raw);
    if (!item || seen.has(item.id)) continue;
    seen.add(item.id);
    out.push(item);
    if (out.length === max) break;
  }
  return out;
}

/** The payload in a parsed value; null unless its title and at least one item hold. */
export function readPayload(v: unknown): StickyPayload | null {
  if (!isObject(v)) return null;
  const title = cleanText(v.title, MAX_TITLE);
  const items = uniqueById(v.items, readItem);
  return title && items.length > 0 ? { title, items } : null;
}

export function encodeSticky(payload: StickyPayload): string {
  return STICKY_PREFIX + encodeURIComponent(JSON.stringify(payload));
}

/** The payload of a `rel`, or null when it is not a sticky target. */
export function decodeSticky(rel: string): StickyPayload | null {
  if (!rel.startsWith(STICKY_PREFIX)) return null;
  try {
    return readPayload(JSON.parse(decodeURIComponent(rel.slice(STICKY_PREFIX.length))));
  } catch {
    return null;
  }
}
