// The reminders' views: the to-do panel and its parts.
export { TodoPanel, type TodoPanelProps } from "./TodoPanel";
export { ReminderPickerModal, type PickedReminder, type ReminderPickerModalProps } from "./ReminderPickerModal";
