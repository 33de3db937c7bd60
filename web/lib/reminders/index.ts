// The reminders' public face for the rest of the front end.
export { remindersClient, type NewReminder, type RemindersClient } from "./client";
export { contributeReminders, reminderReferenceSource } from "./references";
