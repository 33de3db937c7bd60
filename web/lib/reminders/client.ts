// The reminders client: the reminder commands of the desktop back end. Failures reject with the
// back end's own error text.
import { invoke } from "@/lib/client";

export interface NewReminder {
  /** The list to add to; the empty text is the default list, a new name creates the list. */
  listName: string;
  title: string;
  dueIso?: string;
  notes?: string;
}

export const remindersClient = {
  /** Creates a reminder (no priority); resolves its new id. */
  create: async (reminder: NewReminder): Promise<string> => {
    const id = await invoke<unknown, "reminders_create">("reminders_create", {
      listName: reminder.listName,
      title: reminder.title,
      ...(reminder.dueIso !== undefined ? { dueIso: reminder.dueIso } : {}),
      ...(reminder.notes !== undefined ? { notes: reminder.notes } : {}),
    });
    return typeof id === "string" ? id : String(id ?? "");
  },
};

export type RemindersClient = typeof remindersClient;
