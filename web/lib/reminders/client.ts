// The reminders client: the reminder commands of the desktop back end (the desktop's task lists).
// Off the desktop every call rejects with the fixed text below; on it, failures reject with the
// back end's own error text.
import { desktopOnly, errorText, invoke } from "@/lib/client";
import { currentLang } from "@/lib/i18n";

const OFF_DESKTOP = {
  en: "Task list (reminders) integration is only available in the Linux desktop app.",
  ko: "할 일 목록(미리알림) 연동은 Linux 데스크톱 앱 전용입니다.",
  ja: "タスクリスト (リマインダー) 連携は Linux デスクトップアプリ専用です。",
} as const;

export const remindersDesktopOnly = desktopOnly(() => {
  const lang = currentLang();
  return lang === "ko" || lang === "ja" ? OFF_DESKTOP[lang] : OFF_DESKTOP.en;
});

export type ReminderPriority = "low" | "medium" | "high";

/** A reminder as the back end reads it; `priority` is the store's number (0 none, 1 highest, 9 lowest). */
export interface Reminder {
  id: string;
  title: string;
  completed: boolean;
  dueIso?: string;
  priority?: number;
  notes?: string;
  listName?: string;
}

export interface NewReminder {
  /** The list to add to; the empty text is the default list, a new name creates the list. */
  listName: string;
  title: string;
  dueIso?: string;
  priority?: ReminderPriority;
  notes?: string;
}

/** What `update` changes: an absent field is kept, "" clears (an empty `dueIso` removes the due date). */
export interface ReminderChanges {
  title?: string;
  dueIso?: string;
  notes?: string;
}

/** The store's priority numbers of the three named priorities. */
export const PRIORITY_NUMBER: Readonly<Record<ReminderPriority, number>> = { high: 1, medium: 5, low: 9 };

/** A command on the desktop; its failure as an Error with the back end's text. */
async function call<R>(run: () => Promise<R>): Promise<R> {
  return remindersDesktopOnly.run(async () => {
    try {
      return await run();
    } catch (error) {
      throw error instanceof Error ? error : new Error(errorText(error));
    }
  });
}

const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

/** One row of the back end's answer; rows without an id are dropped. */
export function readReminder(raw: unknown): Reminder | null {
  if (raw === null || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id);
  if (!id) return null;
  const out: Reminder = { id, title: str(r.title) ?? "", completed: r.completed === true };
  if (str(r.dueIso)) out.dueIso = r.dueIso as string;
  if (typeof r.priority === "number" && Number.isFinite(r.priority)) out.priority = r.priority;
  if (str(r.notes)) out.notes = r.notes as string;
  if (str(r.listName) !== undefined) out.listName = r.listName as string;
  return out;
}

const readList = (raw: unknown): Reminder[] => (Array.isArray(raw) ? raw.map(readReminder).filter((r): r is Reminder => r !== null) : []);

export const remindersClient = {
  /** Every incomplete reminder of every list, each with its list's name. */
  fetchIncomplete: (): Promise<Reminder[]> => call(async () => readList(await invoke("reminders_incomplete"))),

  /** The reminders of the list `listName` (none when there is no such list). */
  fetchByList: (listName: string): Promise<Reminder[]> =>
    call(async () => readList(await invoke<unknown, "reminders_fetch">("reminders_fetch", { listName }))),

  /** Creates a reminder; resolves its new id. */
  create: (reminder: NewReminder): Promise<string> =>
    call(async () => {
      const priority = reminder.priority !== undefined ? PRIORITY_NUMBER[reminder.priority] : undefined;
      const id = await invoke<unknown, "reminders_create">("reminders_create", {
        listName: reminder.listName,
        title: reminder.title,
        ...(reminder.dueIso !== undefined ? { dueIso: reminder.dueIso } : {}),
        ...(priority !== undefined ? { priority } : {}),
        ...(reminder.notes !== undefined ? { notes: reminder.notes } : {}),
      });
      return typeof id === "string" ? id : String(id ?? "");
    }),

  setCompleted: (id: string, completed: boolean): Promise<void> =>
    call(async () => void (await invoke<unknown, "reminders_set_completed">("reminders_set_completed", { id, completed }))),

  /** Changes the given fields: absent keeps, "" clears (the title is kept when given as ""). */
  update: (id: string, changes: ReminderChanges): Promise<void> =>
    call(async () => {
      await invoke<unknown, "reminders_update">("reminders_update", {
        id,
        ...(changes.title !== undefined ? { title: changes.title } : {}),
        ...(changes.dueIso !== undefined ? { due: changes.dueIso } : {}),
        ...(changes.notes !== undefined ? { notes: changes.notes } : {}),
      });
    }),

  remove: (id: string): Promise<void> => call(async () => void (await invoke<unknown, "reminders_delete">("reminders_delete", { id }))),

  /** The task lists, [] when the answer is not a list; entries without a string id and name are dropped. */
  lists: (): Promise<ReminderList[]> => call(async () => readLists(await invoke("reminders_lists"))),

  moveToList: (id: string, listName: string): Promise<void> =>
    call(async () => void (await invoke<unknown, "reminders_move">("reminders_move", { id, listName }))),

  createList: (name: string): Promise<void> => call(async () => void (await invoke<unknown, "reminders_create_list">("reminders_create_list", { name }))),
};

export interface ReminderList {
  id: string;
  name: string;
}

function readLists(raw: unknown): ReminderList[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((r) => {
    const o = r && typeof r === "object" ? (r as Record<string, unknown>) : {};
    return typeof o.id === "string" && typeof o.name === "string" && o.id && o.name ? [{ id: o.id, name: o.name }] : [];
  });
}

export type RemindersClient = typeof remindersClient;

/**
 * A workspace's linked reminder lists: its groups (trimmed, empty ones dropped, repeats removed),
 * else its list name, else the workspace's name, else "ORVANE".
 */
export function linkedReminderLists(workspace: { todoGroups?: readonly string[]; todoListName?: string; name?: string }): string[] {
  const groups = [...new Set((workspace.todoGroups ?? []).map((g) => (typeof g === "string" ? g.trim() : "")).filter(Boolean))];
  if (groups.length > 0) return groups;
  return [workspace.todoListName?.trim() || workspace.name?.trim() || "ORVANE"];
}

/** The reminders whose list is one of `lists`. */
export function remindersOfLists<T extends { listName?: string }>(reminders: readonly T[], lists: readonly string[]): T[] {
  const wanted = new Set(lists);
  return reminders.filter((r) => r.listName !== undefined && wanted.has(r.listName));
}

/** The query keys of reminder data; every one starts with `reminderKeys.all`. */
export const reminderKeys = {
  all: ["reminders"] as const,
  incomplete: ["reminders", "incomplete"] as const,
  list: (listName: string) => ["reminders", "list", listName] as const,
};
