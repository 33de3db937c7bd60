"use client";
// The to-do panel in the window's to-do bar, wired to the workspace's settings: a new group is
// added to `todoGroups` and its task list created; releasing takes it out of `todoGroups` only;
// labels live in `todoLabels`; a new to-do's missing due date and priority come from the AI
// suggestion when the chat profile is usable.
import { useCallback, useMemo } from "react";

import { isUsableProfile, suggestReminderWithAi } from "@/lib/ai";
import { allLabels, useCreateReminderList, type SuggestReminder } from "@/lib/reminders";
import { callSettings, todoSettings, useAiSettings, useSettingsSlice } from "@/lib/settings";
import { setRightPanel, type SideBarProps } from "@/lib/workspace";

import { TodoPanel } from "@/components/reminders";

export function TodoBar({ root, workspaceName, isDesktop, open }: SideBarProps) {
  const [todo, setTodo] = useSettingsSlice(root, todoSettings, { displayName: workspaceName });
  const createList = useCreateReminderList();
  const [ai] = useAiSettings(root);
  // a new to-do asks the model for what it lacks only when the chat profile can answer
  const suggest = useMemo<SuggestReminder | undefined>(() => {
    const settings = callSettings(ai);
    return isUsableProfile(settings) ? (title) => suggestReminderWithAi(settings, { title, root }) : undefined;
  }, [ai, root]);
  const labels = todo.todoLabels;
  const every = useMemo(() => allLabels(labels), [labels]);
  const labelsOf = useCallback((id: string) => labels[id] ?? [], [labels]);
  const onSetLabels = useCallback(
    (id: string, next: string[]) => {
      const copy = { ...labels };
      if (next.length) copy[id] = next;
      else delete copy[id];
      setTodo({ todoLabels: copy });
    },
    [labels, setTodo],
  );
  return (
    <TodoPanel
      groups={todo.todoGroups}
      isDesktop={isDesktop}
      open={open}
      onAddGroup={(name) => {
        if (!todo.todoGroups.includes(name)) setTodo({ todoGroups: [...todo.todoGroups, name] });
        createList.mutate(name);
      }}
      onRemoveGroup={(name) => setTodo({ todoGroups: todo.todoGroups.filter((g) => g !== name) })}
      labelsOf={labelsOf}
      onSetLabels={onSetLabels}
      allLabels={every}
      suggest={suggest}
      onClose={() => setRightPanel(null)}
    />
  );
}
