// The reminders' views: the to-do panel and its parts.
export { TodoPanel, type TodoPanelProps } from "./TodoPanel";
