// The assistant's operations on the own notes of the sticky note (list, create, update, remove).
import { cleanText, MAX_ITEMS, MAX_TEXT } from "./payload";
import { newItemId } from "./ops";
import { loadNote, saveNote, type CustomItem } from "./store";

export const stickyNoteHost = {
  list(): CustomItem[] {
    return loadNote().customItems;
  },
  create(text: string): CustomItem {
    const note = loadNote();
    const item = { id: newItemId(), text: cleanText(text, MAX_TEXT) ?? "", selected: true };
    if (!item.text) throw new Error("The text of a Sticky Note item must not be blank.");
    // the newest 200 are kept
    saveNote({ ...note, customItems: [...note.customItems, item].slice(-MAX_ITEMS) });
    return item;
  },
  update(id: string, fields: { text?: string; selected?: boolean }): CustomItem | null {
    const note = loadNote();
    const at = note.customItems.findIndex((c) => c.id === id);
    if (at < 0) return null;
    const old = note.customItems[at];
    const text = fields.text === undefined ? old.text : (cleanText(fields.text, MAX_TEXT) ?? old.text);
    const next = { ...old, text, selected: fields.selected ?? old.selected };
    const customItems = [...note.customItems];
    customItems[at] = next;
    saveNote({ ...note, customItems });
    return next;
  },
  remove(id: string): boolean {
    const note = loadNote();
    const customItems = note.customItems.filter((c) => c.id !== id);
    if (customItems.length === note.customItems.length) return false;
    saveNote({ ...note, customItems });
    return true;
  },
};
