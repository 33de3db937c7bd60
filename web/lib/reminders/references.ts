// The reminders as the reference mirror names them: each a record that mind-map topics, comments,
// suggestions and memories may point at.
import { registerReferenceSource, type ReferenceSource } from "@/lib/workspace";

interface ReminderRecord {
  id: string;
  title: string;
  dueIso?: string;
}

export const reminderReferenceSource: ReferenceSource<ReminderRecord> = {
  id: "reminders",
  order: 10,
  collect(records, c) {
    for (const x of records) c.record("reminder", x.id, x.title, x.dueIso);
  },
};

/** Registers the reminders' reference source; answers the function that takes it out again. */
export function contributeReminders(): () => void {
  return registerReferenceSource(reminderReferenceSource);
}
