// The sticky note's items: the payload's snapshot with the stored view applied, kept current from
// the reminder change events and the open reminders (desktop only); every edit stores the view.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";

import { isDesktop, onRemindersChanged } from "@/lib/client";
import { reminderKeys, useIncompleteReminders } from "@/lib/reminders";
import { readConsents } from "@/lib/settings";
import {
  applyView,
  deriveView,
  itemKey,
  loadNote,
  loadView,
  sameItems,
  saveNote,
  saveView,
  syncWithReminders,
  type CustomItem,
  type ShownItem,
  type StickyItem,
  type StickyPayload,
} from "@/lib/sticky";

const isOpenItem = (i: StickyItem) => !(i.source === "reminder" && i.completed);

/** The open reminders, read only once access was granted (the sticky note never asks). */
function useOpenReminders(desktop: boolean) {
  const consents = useQuery({ queryKey: ["reminders", "consent"], queryFn: readConsents, enabled: desktop, retry: false, refetchOnWindowFocus: false });
  return useIncompleteReminders(desktop && consents.data?.reminders === "authorized", 60_000);
}

export function useStickyItems(payload: StickyPayload) {
  const desktop = isDesktop();
  const queryClient = useQueryClient();
  const [shown, setShown] = useState<ShownItem[]>(() => applyView(payload.items.filter(isOpenItem), loadView()));
  const [all, setAll] = useState<StickyItem[]>(payload.items);

  const commit = useCallback((next: ShownItem[]) => {
    saveView(deriveView(next, loadView()));
    setShown(next);
  }, []);

  useEffect(() => {
    if (!desktop) return;
    try {
      return onRemindersChanged((raw) => {
        const { id, change } = (raw ?? {}) as { id?: unknown; change?: unknown };
        if (typeof id === "string" && id !== "") {
          if (change === "completed") setAll((list) => list.map((i) => (i.source === "reminder" && i.id === id ? { ...i, completed: true } : i)));
          if (change === "deleted") setAll((list) => list.filter((i) => !(i.source === "reminder" && i.id === id)));
        }
        void queryClient.invalidateQueries({ queryKey: reminderKeys.incomplete });
      });
    } catch (error) {
      console.error("[sticky-note] Reminder change listener failed", error);
    }
  }, [desktop, queryClient]);

  const reminders = useOpenReminders(desktop).data;
  useEffect(() => {
    if (!reminders) return;
    setShown((current) => {
      const next = syncWithReminders(current, reminders);
      if (sameItems(next, current)) return current;
      saveView(deriveView(next, loadView()));
      return next;
    });
    // a reminder that left the open ones was completed (or deleted, which its event tells)
    const open = new Set(reminders.map((r) => r.id));
    setAll((list) => list.map((i) => (i.source === "reminder" && !i.completed && !open.has(i.id) ? { ...i, completed: true } : i)));
  }, [reminders]);

  const addCustom = useCallback(
    (item: CustomItem) => {
      const row: ShownItem = { id: item.id, text: item.text, source: "custom", completed: false };
      commit([...shown, row]);
      setAll((list) => [...list, row]);
      const note = loadNote();
      saveNote({ ...note, customItems: [...note.customItems, item] });
    },
    [commit, shown],
  );

  const update = useCallback((key: string, change: Partial<ShownItem>) => commit(shown.map((i) => (itemKey(i) === key ? { ...i, ...change } : i))), [commit, shown]);

  return { shown, all, commit, update, addCustom };
}
