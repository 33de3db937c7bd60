// "Run with an agent" on a to-do: the reminder becomes the agent hub's task as a Do now item of the
// open workspace would (its basis line, the notes as detail), adopted and queued for the automatic
// start; refused with the plan dialog's text without a CLI agent on the desktop.
import { adoptPlan, normTitle, PLAN_CANNOT_RUN, scoreReminder, taskRunner, type FocusItem } from "@/lib/agents";
import { isDesktop } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";
import { provideReminderRun, type Reminder } from "@/lib/reminders";
import { showNotice, workspaceSnapshot } from "@/lib/workspace";

import { focusHost } from "./focusHost";

const say = (key: string) => translate(currentLang(), key);

/** The reminder as a focus item of `root`: scored as the agenda scores it, else as a plain to-do. */
export function reminderItem(reminder: Reminder, root: string, workspaceName: string, now = Date.now()): FocusItem {
  const base = { ...reminder, workspaceRoot: root, workspaceName };
  return (
    scoreReminder(base, now) ?? {
      id: `reminder:${normTitle(reminder.title)}`,
      title: reminder.title.trim(),
      source: "reminder",
      reasonKind: "due-later",
      workspaceRoot: root,
      workspaceName,
      score: 0,
      sourceId: reminder.id,
      ...(reminder.notes?.trim() ? { detail: reminder.notes.trim() } : {}),
    }
  );
}

/** Hands the reminder to the agent hub as a task of the open workspace and queues its start. */
export function runReminderAsTask(reminder: Reminder): void {
  const root = workspaceSnapshot().root ?? "";
  if (!root || !reminder.title.trim()) return;
  if (!focusHost.canRunTasks(root)) {
    showNotice(say(PLAN_CANNOT_RUN));
    return;
  }
  const name = workspaceSnapshot().folders.find((f) => f.root === root)?.name ?? "";
  const task = adoptPlan(root, reminderItem(reminder, root, name), { answers: [], instruction: "" }, taskRunner()?.running() ?? new Set());
  if (!task) return;
  focusHost.queueTask(root, task.id);
  showNotice(say("inbox.action.taskStarted"));
}

/** Offered on the desktop, where tasks run (a browser has no agent to run them). */
export const contributeReminderRun = (): (() => void) => (isDesktop() ? provideReminderRun(runReminderAsTask) : () => undefined);
