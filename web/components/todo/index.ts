// The to-do panel in the window, bound to the workspace's settings: its bar and the status bar's chip.
import { registerSideBar, registerStatusItem } from "@/lib/workspace";

import { remindersItem } from "./RemindersChip";
import { TodoBar } from "./TodoBar";

export { remindersItem } from "./RemindersChip";

/** Registers the to-do bar and the reminders chip; answers the function that takes them out. */
export function contributeTodo(): () => void {
  const undo = [registerSideBar({ id: "todo.panel", side: "todo", component: TodoBar }), registerStatusItem(remindersItem)];
  return () => undo.forEach((u) => u());
}
