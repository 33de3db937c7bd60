"use client";
// The to-do panel in the window's to-do bar, wired to the workspace's settings: a new group is
// added to `todoGroups` and its task list created; releasing takes it out of `todoGroups` only;
// labels live in `todoLabels`; a new to-do's missing due date and priority come from the AI
// suggestion when the chat profile is usable; a new to-do that asks for research is researched by
// a CLI agent when the workspace switched it on (desktop, CLI profile).
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";

import { isCliProvider, isUsableProfile, suggestReminderWithAi } from "@/lib/ai";
import { currentLang, translate } from "@/lib/i18n";
import { allLabels, noteListName, reminderResearch, useCreateReminderList, useSyncNote, type NoteBlock, type SuggestReminder, type SyncSummary } from "@/lib/reminders";
import { callSettings, todoSettings, useAiSettings, useSettingsSlice } from "@/lib/settings";
import { focusedRefOf, isNotePath, saveNote, setRightPanel, useNote, useTabsState, workspaceKeys, type SideBarProps } from "@/lib/workspace";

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
  // research is offered with the switch on, on the desktop, with a CLI profile and a runner installed
  const research = reminderResearch();
  const provider = callSettings(ai).provider ?? "";
  const onResearchReminder =
    todo.reminderResearchEnabled && isDesktop && isCliProvider(provider) && research
      ? (args: { reminderId: string; cleanTitle: string; directive: string }) => research(root, args)
      : undefined;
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
  const onSyncNote = useOpenNoteSync();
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
      onResearchReminder={onResearchReminder}
      onSyncNote={isDesktop ? onSyncNote : undefined}
      onClose={() => setRightPanel(null)}
    />
  );
}

const say = (key: string) => translate(currentLang(), key);

/** Syncs the focused note's checklist with its task list, then saves and reloads the note when lines were checked. */
function useOpenNoteSync(): () => Promise<SyncSummary> {
  const queryClient = useQueryClient();
  const focused = focusedRefOf(useTabsState());
  const note = focused && isNotePath(focused.relPath) ? focused : null;
  const doc = useNote(note?.root ?? "", note?.relPath ?? "").data;
  const sync = useSyncNote();
  return useCallback(async () => {
    if (!note || !doc) throw new Error(say("workspace.sync.noNote"));
    const result = await sync.mutateAsync({
      listName: noteListName(doc.meta.title, note.relPath),
      markdownBody: doc.markdownBody,
      blocks: (doc.blocks as NoteBlock[] | null) ?? null,
    });
    if (result.markdownBody !== null) {
      if (!result.blocks) throw new Error(say("workspace.sync.noteSkipped"));
      await saveNote(queryClient, note.root, { relPath: note.relPath, meta: doc.meta, markdownBody: result.markdownBody, blocks: result.blocks, header: doc.header });
      await queryClient.invalidateQueries({ queryKey: workspaceKeys.note(note.root, note.relPath) });
    }
    return result.summary;
  }, [note, doc, sync, queryClient]);
}
