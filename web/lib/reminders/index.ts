// The reminders' public face for the rest of the front end.
export {
  linkedReminderLists,
  PRIORITY_NUMBER,
  readReminder,
  reminderKeys,
  remindersClient,
  remindersDesktopOnly,
  remindersOfLists,
  type NewReminder,
  type Reminder,
  type ReminderChanges,
  type ReminderPriority,
  type RemindersClient,
} from "./client";
export { contributeReminders, reminderReferenceSource } from "./references";
export { holdRemindersChanged } from "./changes";
export {
  allLabels,
  dueFromPicker,
  labelColour,
  localDay,
  noteEdit,
  nowIso,
  priorityName,
  readSuggestion,
  researchDirective,
  titleEdit,
  type PriorityName,
  type ResearchDirective,
} from "./rules";
export { checklistLines, noteListName, syncNote, type NoteBlock, type SyncResult, type SyncSummary } from "./sync";
