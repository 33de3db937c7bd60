// The composer's note: the stored note without completed reminders, kept in step with the open
// reminders; every change is written back at once.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";

import { useIncompleteReminders, type Reminder } from "@/lib/reminders";
import { readConsents } from "@/lib/settings";
import { cleanText, loadNote, newCustomItem, saveNote, type NoteReminder, type StickyNote } from "@/lib/sticky";

/** The note's reminders against the open ones: gone or completed dropped, the others updated. */
export function syncNoteReminders(list: readonly NoteReminder[], open: readonly Reminder[]): NoteReminder[] {
  const byId = new Map(open.map((r) => [r.id, r]));
  const out: NoteReminder[] = [];
  for (const r of list) {
    const cur = byId.get(r.id);
    if (!cur || cur.completed) continue;
    const next: NoteReminder = { id: r.id, text: cleanText(cur.title) ?? r.text, completed: false };
    const due = cleanText(cur.dueIso);
    const group = cleanText(cur.listName) ?? r.group;
    if (due) next.dueIso = due;
    if (group) next.group = group;
    out.push(next);
  }
  return out;
}

export function useComposerNote(desktop: boolean) {
  const [note, setNote] = useState<StickyNote>(() => {
    const stored = loadNote();
    return { ...stored, reminders: stored.reminders.filter((r) => !r.completed) };
  });
  const change = useCallback((next: StickyNote) => {
    saveNote(next);
    setNote(next);
  }, []);
  const consents = useQuery({ queryKey: ["reminders", "consent"], queryFn: readConsents, enabled: desktop, retry: false, refetchOnWindowFocus: false });
  const granted = consents.data?.reminders === "authorized";
  const query = useIncompleteReminders(desktop && granted);
  useEffect(() => {
    if (!query.data) return;
    setNote((cur) => {
      const reminders = syncNoteReminders(cur.reminders, query.data);
      if (JSON.stringify(reminders) === JSON.stringify(cur.reminders)) return cur;
      const next = { ...cur, reminders };
      saveNote(next);
      return next;
    });
  }, [query.data]);

  const ops = {
    toggleReminder(r: Reminder) {
      const has = note.reminders.some((x) => x.id === r.id);
      const entry: NoteReminder = { id: r.id, text: r.title, completed: false, ...(r.dueIso ? { dueIso: r.dueIso } : {}), ...(r.listName ? { group: r.listName } : {}) };
      change({ ...note, reminders: has ? note.reminders.filter((x) => x.id !== r.id) : [...note.reminders, entry] });
    },
    removeReminder(id: string) {
      change({ ...note, reminders: note.reminders.filter((x) => x.id !== id) });
    },
    addCustom(text: string) {
      const item = newCustomItem(text);
      if (item) change({ ...note, customItems: [...note.customItems, item] });
    },
    toggleCustom(id: string) {
      change({ ...note, customItems: note.customItems.map((c) => (c.id === id ? { ...c, selected: !c.selected } : c)) });
    },
    removeCustom(id: string) {
      change({ ...note, customItems: note.customItems.filter((c) => c.id !== id) });
    },
  };
  const state = !desktop ? "desktopOnly" : consents.isError || query.isError || (consents.data !== undefined && !granted) ? "error" : query.data ? "ready" : "loading";
  return { note, ops, reminders: query.data ?? [], state };
}
