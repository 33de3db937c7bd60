// The sticky note's two stores in local storage, one per machine: the note (the chosen reminders
// and the own notes) and the view (order, icons, importance by item key).
import { cleanText, isObject, MAX_ITEMS, uniqueById } from "./payload";

export const NOTE_KEY = "orvane:sticky-note";
export const VIEW_KEY = "orvane:sticky-note:view";
const OLDER_PREFIX = "orvane:sticky-note:";
/** Announced on this window after a write of either store. */
export const STICKY_CHANGED = "orvane:sticky-note-changed";

export interface NoteReminder {
  id: string;
  text: string;
  completed: boolean;
  dueIso?: string;
  group?: string;
}

export interface CustomItem {
  id: string;
  text: string;
  selected: boolean;
}

export interface StickyNote {
  version: 1;
  reminders: NoteReminder[];
  customItems: CustomItem[];
}

export interface StickyView {
  order: string[];
  icons: Record<string, string>;
  priorities: Record<string, "high">;
}

export const emptyNote = (): StickyNote => ({ version: 1, reminders: [], customItems: [] });
export const emptyView = (): StickyView => ({ order: [], icons: {}, priorities: {} });

function readReminder(v: unknown): NoteReminder | null {
  if (!isObject(v)) return null;
  const id = cleanText(v.id);
  const text = cleanText(v.text);
  if (!id || !text) return null;
  const r: NoteReminder = { id, text, completed: v.completed === true };
  const dueIso = cleanText(v.dueIso);
  const group = cleanText(v.group);
  if (dueIso) r.dueIso = dueIso;
  if (group) r.group = group;
  return r;
}

function readCustom(v: unknown): CustomItem | null {
  if (!isObject(v)) return null;
  const id = cleanText(v.id);
  const text = cleanText(v.text);
  return id && text ? { id, text, selected: v.selected !== false } : null;
}

/** The note's lists from their raw forms (each valid, without duplicates, at most 200). */
function noteOf(reminders: unknown[], custom: unknown[]): StickyNote {
  return { version: 1, reminders: uniqueById(reminders, readReminder), customItems: uniqueById(custom, readCustom) };
}

/** A stored note; a version other than 1 or anything unreadable gives the empty note. */
export function readNoteValue(v: unknown): StickyNote {
  if (!isObject(v) || v.version !== 1) return emptyNote();
  return noteOf(Array.isArray(v.reminders) ? v.reminders : [], Array.isArray(v.customItems) ? v.customItems : []);
}

export function readViewValue(v: unknown): StickyView {
  if (!isObject(v)) return emptyView();
  const order: string[] = [];
  if (Array.isArray(v.order)) {
    for (const k of v.order) {
      if (typeof k !== "string" || k === "" || k.length > 600 || order.includes(k)) continue;
      order.push(k);
      if (order.length === MAX_ITEMS) break;
    }
  }
  const icons: Record<string, string> = {};
  if (isObject(v.icons)) {
    for (const [k, icon] of Object.entries(v.icons)) {
      if (Object.keys(icons).length === MAX_ITEMS) break;
      if (typeof icon === "string" && icon.trim() !== "" && icon.length <= 80) icons[k] = icon.trim();
    }
  }
  const priorities: Record<string, "high"> = {};
  if (isObject(v.priorities)) {
    for (const [k, p] of Object.entries(v.priorities)) {
      if (Object.keys(priorities).length === MAX_ITEMS) break;
      if (p === "high") priorities[k] = "high";
    }
  }
  return { order, icons, priorities };
}

const parse = (text: string | null): unknown => (text == null ? null : JSON.parse(text));

/**
 * The note. When its key is absent, it is gathered once from the older per-workspace keys
 * ("orvane:sticky-note:<root>"): their lists concatenated, then read by the rules above.
 */
export function loadNote(storage: Storage = localStorage): StickyNote {
  try {
    const text = storage.getItem(NOTE_KEY);
    if (text != null) return readNoteValue(parse(text));
    const reminders: unknown[] = [];
    const custom: unknown[] = [];
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (!key || !key.startsWith(OLDER_PREFIX) || key === VIEW_KEY) continue;
      try {
        const old = parse(storage.getItem(key));
        if (!isObject(old)) continue;
        if (Array.isArray(old.reminders)) reminders.push(...old.reminders);
        if (Array.isArray(old.customItems)) custom.push(...old.customItems);
      } catch {
        // an unreadable older key adds nothing
      }
    }
    const note = noteOf(reminders, custom);
    if (note.reminders.length > 0 || note.customItems.length > 0) saveNote(note, storage);
    return note;
  } catch {
    return emptyNote();
  }
}

function write(key: string, value: unknown, storage: Storage): void {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // a full or refused storage keeps the old value
  }
  if (typeof window !== "undefined") window.dispatchEvent(new Event(STICKY_CHANGED));
}

export function saveNote(note: StickyNote, storage: Storage = localStorage): void {
  write(NOTE_KEY, noteOf(note.reminders, note.customItems), storage);
}

export function loadView(storage: Storage = localStorage): StickyView {
  try {
    return readViewValue(parse(storage.getItem(VIEW_KEY)));
  } catch {
    return emptyView();
  }
}

export function saveView(view: StickyView, storage: Storage = localStorage): void {
  write(VIEW_KEY, readViewValue(view), storage);
}
