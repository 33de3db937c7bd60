// The reminders' cached queries and mutations. Queries: no retry, no refetch on focus, 60 s
// staleness; every successful change invalidates ["reminders"].
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { reminderKeys, remindersClient, type ReminderChanges, type ReminderPriority } from "./client";
import { syncNote, type NoteBlock } from "./sync";

const QUERY = { retry: false, refetchOnWindowFocus: false, staleTime: 60_000 } as const;

export function useIncompleteReminders(enabled: boolean, refetchInterval?: number) {
  return useQuery({ ...QUERY, queryKey: reminderKeys.incomplete, queryFn: remindersClient.fetchIncomplete, enabled, refetchInterval });
}

export function useReminderList(listName: string, enabled: boolean) {
  return useQuery({ ...QUERY, queryKey: reminderKeys.list(listName), queryFn: () => remindersClient.fetchByList(listName), enabled: enabled && listName !== "" });
}

/** A mutation over `run` that invalidates every reminder query once it succeeds. */
function useReminderMutation<A, R>(run: (args: A) => Promise<R>) {
  const queryClient = useQueryClient();
  return useMutation({ mutationFn: run, onSuccess: () => void queryClient.invalidateQueries({ queryKey: reminderKeys.all }) });
}

/** The AI suggestion of a due date and priority for a new to-do; never rejects. */
export type SuggestReminder = (title: string) => Promise<{ dueIso?: string; priority?: ReminderPriority }>;

export interface CreateArgs {
  listName: string;
  title: string;
  dueIso?: string;
  priority?: ReminderPriority;
  /** Asked for what is missing when given. */
  suggest?: SuggestReminder;
}

/** Creates a reminder, first filling a missing due date or priority from the suggestion; answers the id. */
export async function createWithSuggestion(args: CreateArgs): Promise<string> {
  let { dueIso, priority } = args;
  if (args.suggest && (dueIso === undefined || priority === undefined)) {
    const s = await args.suggest(args.title).catch(() => ({}) as Awaited<ReturnType<SuggestReminder>>);
    dueIso ??= s.dueIso;
    priority ??= s.priority;
  }
  return remindersClient.create({ listName: args.listName, title: args.title, dueIso, priority });
}

export interface ManyItem {
  key: string;
  title: string;
  dueIso?: string;
  priority?: ReminderPriority;
  notes?: string;
}

/** Creates the items one after the other; a failing one does not stop the others. */
export async function createMany(listName: string, items: readonly ManyItem[]) {
  const created: { key: string; id: string }[] = [];
  const failed: { key: string; message: string }[] = [];
  for (const { key, ...rest } of items) {
    try {
      created.push({ key, id: await remindersClient.create({ listName, ...rest }) });
    } catch (e) {
      failed.push({ key, message: e instanceof Error ? e.message : String(e) });
    }
  }
  return { created, failed };
}

export const useCreateReminder = () => useReminderMutation(createWithSuggestion);
export const useCreateReminders = () => useReminderMutation((a: { listName: string; items: ManyItem[] }) => createMany(a.listName, a.items));
export const useSetCompleted = () => useReminderMutation((a: { id: string; completed: boolean }) => remindersClient.setCompleted(a.id, a.completed));
export const useUpdateReminder = () => useReminderMutation((a: { id: string; changes: ReminderChanges }) => remindersClient.update(a.id, a.changes));
export const useDeleteReminder = () => useReminderMutation((id: string) => remindersClient.remove(id));
export const useMoveReminder = () => useReminderMutation((a: { id: string; listName: string }) => remindersClient.moveToList(a.id, a.listName));
export const useCreateReminderList = () => useReminderMutation((name: string) => remindersClient.createList(name));
export const useSyncNote = () =>
  useReminderMutation((a: { listName: string; markdownBody: string; blocks?: NoteBlock[] | null }) => syncNote(remindersClient, a));
