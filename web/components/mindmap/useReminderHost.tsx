"use client";
// The mind map's side of the desktop's task lists, for the file view: the open reminders (their
// due dates only for the workspace's own lists), the reminder picker for a link or an import over
// the workspace's to-do groups, new reminders made in the workspace's list, and a reminder link
// opening the to-do panel. Off the desktop reminders are not offered.
import { type ReactNode, useCallback, useMemo, useRef, useState } from "react";

import { ReminderPickerModal, type PickedReminder } from "@/components/reminders";
import { isDesktop } from "@/lib/client";
import { linksOfCreated, reminderRef, type TopicReminderItem, type TopicRef } from "@/lib/mindmap";
import { linkedReminderLists, useCreateReminders, useIncompleteReminders, workspaceDisplayName } from "@/lib/reminders";
import { todoSettings, useSettingsSlice } from "@/lib/settings";
import { setRightPanel } from "@/lib/workspace";

import type { MindmapEditorProps } from "./types";

type Picking = { mode: "single"; done: (ref: TopicRef) => void } | { mode: "multiple"; excluded: string[]; done: (items: PickedReminder[]) => void };

export interface MindmapReminderHost {
  props: Pick<MindmapEditorProps, "canAttachReminder" | "openReminders" | "onCreateReminders" | "onPickReminderNodes">;
  /** Hands a reminder pick to the picker (the other kinds stay with the caller). */
  pickReminder(done: (ref: TopicRef) => void): void;
  /** The picker while it is open. */
  picker: ReactNode;
}

/** Opens the to-do panel, where a linked reminder lives. */
export function openReminderRef(): void {
  setRightPanel("todo");
}

export function useMindmapReminderHost(root: string): MindmapReminderHost {
  const desktop = isDesktop();
  const [todo] = useSettingsSlice(root, todoSettings, { displayName: workspaceDisplayName(root) });
  const incomplete = useIncompleteReminders(desktop);
  const create = useCreateReminders();
  const [picking, setPicking] = useState<Picking | null>(null);

  // the workspace's own lists: its to-do groups and the list its new reminders go to
  const own = useMemo(() => new Set([...linkedReminderLists({ todoGroups: todo.todoGroups }), todo.todoListName]), [todo.todoGroups, todo.todoListName]);
  // until the reminders are read (or when they cannot be), no topic counts as done by its reminders
  const openReminders = useMemo(() => {
    if (!incomplete.data) return undefined;
    const out: Record<string, { dueIso?: string }> = {};
    for (const r of incomplete.data) out[r.id] = r.dueIso && r.listName !== undefined && own.has(r.listName) ? { dueIso: r.dueIso } : {};
    return out;
  }, [incomplete.data, own]);

  const listName = todo.todoListName;
  const mutate = useRef(create.mutateAsync);
  mutate.current = create.mutateAsync;
  const onCreateReminders = useCallback(
    async (items: TopicReminderItem[]) => {
      const result = await mutate.current({
        listName,
        items: items.map((i) => ({ key: i.topicId, title: i.title, dueIso: i.dueIso, notes: i.notes })),
      });
      return linksOfCreated(items, result, listName);
    },
    [listName],
  );
  const onPickReminderNodes = useCallback((excluded: string[], done: (items: PickedReminder[]) => void) => setPicking({ mode: "multiple", excluded, done }), []);
  const pickReminder = useCallback((done: (ref: TopicRef) => void) => setPicking({ mode: "single", done }), []);

  const picker = picking ? (
    <ReminderPickerModal
      open
      isDesktop={desktop}
      groups={todo.todoGroups}
      selectionMode={picking.mode}
      excludedIds={picking.mode === "multiple" ? picking.excluded : undefined}
      onPick={(r) => picking.mode === "single" && picking.done(reminderRef(r))}
      onPickMany={(items) => picking.mode === "multiple" && picking.done(items)}
      onClose={() => setPicking(null)}
    />
  ) : null;

  return {
    props: desktop ? { canAttachReminder: true, openReminders, onCreateReminders, onPickReminderNodes } : { canAttachReminder: false },
    pickReminder,
    picker,
  };
}
