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
export { followRemindersChanged, holdRemindersChanged } from "./changes";
export {
  allLabels,
  dueFromPicker,
  labelColour,
  localDay,
  noteEdit,
  normalizeLabel,
  normalizeLabels,
  TODO_LABEL_MAX,
  nowIso,
  priorityName,
  readSuggestion,
  researchDirective,
  titleEdit,
  workspaceDisplayName,
  type PriorityName,
  type ResearchDirective,
} from "./rules";
export { provideReminderResearch, reminderResearch, type ReminderResearch, type ReminderResearchRequest } from "./research";
export { checklistLines, noteListName, syncNote, type NoteBlock, type SyncResult, type SyncSummary } from "./sync";
export type { ReminderList } from "./client";
export {
  createMany,
  createWithSuggestion,
  useCreateReminder,
  useCreateReminderList,
  useCreateReminders,
  useDeleteReminder,
  useIncompleteReminders,
  useMoveReminder,
  useReminderList,
  useSetCompleted,
  useSyncNote,
  useUpdateReminder,
  type ManyItem,
  type SuggestReminder,
} from "./queries";
export { provideReminderReview, provideReminderRun, useReminderReview, useReminderRun, type ReminderAction, type ReminderReview } from "./review";
