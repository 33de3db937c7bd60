// The side jobs offered to the window: the research handed to the to-do panel and the daily-note
// writer handed to the calendar (which the inbox's "create-daily" action reaches too), over what
// the AI services give (the main workspace's context and its linked task lists).
import { isCliProvider, runCliAgent } from "@/lib/ai";
import { calendarClient, provideDailyNoteWriter, type CalendarEvent } from "@/lib/calendar";
import { provideReminderResearch, remindersClient, remindersOfLists } from "@/lib/reminders";
import { dailyNotePath, getWorkspaceApi } from "@/lib/workspace";

import { readTasks } from "../tasks";
import type { DailyNoteRequest, DailyReminder } from "./prompts";
import { researchReminder, writeDailyNote, type AgentJobContext, type AgentJobDeps, type DailyNoteOutcome } from "./runs";

export interface ResearchHost {
  /** The main workspace's context, read anew for each job. */
  context(): AgentJobContext;
  /** The task lists linked to a workspace. */
  linkedLists(root: string): string[];
}

const DAILY_ITEMS = 20;

async function exists(root: string, relPath: string): Promise<boolean> {
  const api = getWorkspaceApi(root);
  try {
    if (api.readFileRange) await api.readFileRange(relPath, 0, 1);
    else await api.readFileData(relPath);
    return true;
  } catch {
    return false;
  }
}

export const jobDeps: AgentJobDeps = {
  runCli: runCliAgent,
  setReminderNotes: (id, notes) => remindersClient.update(id, { notes }),
  exists,
  now: () => new Date(),
};

/**
 * Today's request: the day's events; the linked lists' open reminders due by the day's end (the
 * overdue ones marked) and, as to-dos, the undated ones and the hub's tasks in progress.
 */
export async function dailyRequest(root: string, lists: readonly string[], now: Date = new Date()): Promise<DailyNoteRequest> {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  const relPath = dailyNotePath(now);
  const date = relPath.slice("Daily/".length, -".md".length);
  const [events, open] = await Promise.all([
    calendarClient.range(start.toISOString(), end.toISOString()).catch((): CalendarEvent[] => []),
    remindersClient.fetchIncomplete().catch(() => []),
  ]);
  const linked = remindersOfLists(open, lists);
  const due = (iso?: string) => (iso ? Date.parse(iso) : NaN);
  const reminders: DailyReminder[] = linked
    .filter((r) => due(r.dueIso) < end.getTime())
    .sort((a, b) => due(a.dueIso) - due(b.dueIso))
    .slice(0, DAILY_ITEMS)
    .map((r) => ({ title: r.title, dueIso: r.dueIso, ...(due(r.dueIso) < now.getTime() ? { overdue: true } : {}) }));
  const todos = [
    ...linked.filter((r) => Number.isNaN(due(r.dueIso))).map((r) => r.title),
    ...readTasks(root)
      .filter((t) => t.status === "doing")
      .map((t) => t.title),
  ].slice(0, DAILY_ITEMS);
  return { date, relPath, events: [...events].sort((a, b) => a.startIso.localeCompare(b.startIso)), reminders, todos };
}

const NO_REQUEST: DailyNoteRequest = { date: "", relPath: "", events: [], reminders: [], todos: [] };

/** Writes today's daily note of the main workspace with a CLI agent (see `writeDailyNote`); never rejects. */
export async function writeTodayNote(host: ResearchHost, root: string, deps: AgentJobDeps = jobDeps): Promise<DailyNoteOutcome> {
  try {
    const ctx = host.context();
    // only the main workspace's note, and nothing gathered where no agent can run
    const usable = ctx.root === root && ctx.desktop && isCliProvider(ctx.settings?.provider ?? "");
    const request = usable ? await dailyRequest(root, host.linkedLists(root), deps.now()) : NO_REQUEST;
    return await writeDailyNote(usable ? ctx : { ...ctx, root: null }, request, deps);
  } catch {
    return { ran: false };
  }
}

/** Provides the research to the to-do panel and the daily-note writer to the calendar; answers the function that takes them back. */
export function provideResearchJobs(host: ResearchHost, deps: AgentJobDeps = jobDeps): () => void {
  const offs = [
    provideReminderResearch((_root, request) => {
      void researchReminder(host.context(), request, deps).catch(() => undefined);
    }),
    provideDailyNoteWriter((root) => writeTodayNote(host, root, deps)),
  ];
  return () => offs.forEach((off) => off());
}
