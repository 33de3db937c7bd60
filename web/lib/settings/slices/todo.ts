// The to-do list of reminders: its name, groups and labels, and research on new reminders.
import { normalizeLabels } from "@/lib/reminders";

import { effectiveSwitches, switchesOf, trimmed, unique, type SettingsSlice } from "../slice";

export interface TodoSettings {
  todoListName?: string;
  todoGroups?: string[];
  todoLabels?: Record<string, string[]>;
  reminderResearchEnabled?: boolean;
}

export const DEFAULT_TODO_LIST_NAME = "ORVANE";
const SWITCHES = { reminderResearchEnabled: false };

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const todoSettings: SettingsSlice<TodoSettings, Required<TodoSettings>> = {
  id: "todo",
  keys: ["todoListName", "todoGroups", "todoLabels", "reminderResearchEnabled"],
  normalize(src) {
    const out: TodoSettings = {};
    const listName = trimmed(src.todoListName);
    if (listName) out.todoListName = listName;
    if (Array.isArray(src.todoGroups)) {
      const groups = unique(src.todoGroups.map(trimmed).filter(Boolean));
      if (groups.length) out.todoGroups = groups;
    }
    if (isObject(src.todoLabels)) {
      const labels: Record<string, string[]> = {};
      for (const [id, list] of Object.entries(src.todoLabels)) {
        if (!Array.isArray(list)) continue;
        const clean = normalizeLabels(list);
        if (clean.length) labels[id] = clean;
      }
      if (Object.keys(labels).length) out.todoLabels = labels;
    }
    return { ...out, ...switchesOf(src, SWITCHES) };
  },
  effective(s, { displayName }) {
    const todoListName = s.todoListName ?? (displayName?.trim() || DEFAULT_TODO_LIST_NAME);
    return { ...effectiveSwitches(s, SWITCHES), todoListName, todoGroups: s.todoGroups ?? [todoListName], todoLabels: s.todoLabels ?? {} };
  },
};
