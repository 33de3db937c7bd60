// The focus agenda's run: the open workspaces with their linked reminder lists, the reminders,
// the calendar's next two days and each workspace's recent notes become the agenda; a note's
// first open checkbox (or TODO line) is its action, and the model may suggest one concrete next
// action per item (a CLI agent only on a run the user asked for, read-only). Reminders, events
// and note texts are outside text and reach the prompt as data; a secret note gives no snippet.
import { isCliProvider, type ModelCallSettings } from "@/lib/ai";
import { calendarClient, type CalendarEvent } from "@/lib/calendar";
import { jsonStorage, notify } from "@/lib/client";
import { linkedReminderLists, remindersClient, type Reminder } from "@/lib/reminders";
import { hasSecretEnvelope, isSecretFrontMatter } from "@/lib/secret";
import { displayName, getWorkspaceApi, readWorkspaceInfo, workspaceSnapshot } from "@/lib/workspace";

import { isObject } from "../codec";
import {
  DATA_RULE,
  askHub,
  clip,
  currentModel,
  dataBlock,
  readJsonArray,
  readStickyFocus,
  stickyFocusBlock,
  stickyFocusRule,
  type HubModel,
} from "../master";
import { startRun, finishRun } from "../runLog";
import { backgroundAccess } from "./consent";
import {
  agendaItems,
  buildAgenda,
  snippetAction,
  type FocusAgenda,
  type FocusEvent,
  type FocusItem,
  type FocusNote,
  type FocusReminder,
} from "./model";
import { isFocusRunning, pruneDismissed, readFocusState, setFocusRunning, writeFocusState } from "./store";

export const REMINDER_LIMIT = 100;
export const SNIPPET_CHARS = 1_200;
export const ACTION_ITEMS = 12;
export const ACTION_CHARS = 9_000;
export const ACTION_MAX_TOKENS = 700;
export const ACTION_SNIPPET_CHARS = 900;
export const FOCUS_FIRST_MS = 5_000;
export const FOCUS_EVERY_MS = 600_000;

export interface FocusWorkspaceRef {
  root: string;
  name: string;
}

/** The open workspaces: the current one, the other workspace tabs and the added folders, once each. */
export function openWorkspaces(): FocusWorkspaceRef[] {
  const snap = workspaceSnapshot();
  const out: FocusWorkspaceRef[] = [];
  const add = (root: string | null | undefined, name?: string) => {
    if (!root || out.some((w) => w.root === root)) return;
    out.push({ root, name: readWorkspaceInfo(root).displayName?.trim() || name?.trim() || displayName(root) });
  };
  add(snap.root);
  for (const f of snap.folders) add(f.root, f.name);
  for (const t of snap.workspaceTabs) add(t.root, t.name);
  return out;
}

const settingsOf = (root: string): Record<string, unknown> => {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  return isObject(s) ? s : {};
};

/** The reminder lists a workspace is linked to. */
export function workspaceLists(ws: FocusWorkspaceRef): string[] {
  const s = settingsOf(ws.root);
  return linkedReminderLists({
    todoGroups: Array.isArray(s.todoGroups) ? (s.todoGroups as string[]) : undefined,
    todoListName: typeof s.todoListName === "string" ? s.todoListName : undefined,
    name: ws.name,
  });
}

/** The incomplete reminders of the workspaces' lists (each with its first workspace), at most 100. */
export function focusReminders(workspaces: readonly FocusWorkspaceRef[], reminders: readonly Reminder[]): FocusReminder[] {
  const lists = workspaces.map((w) => ({ w, lists: new Set(workspaceLists(w)) }));
  const out: FocusReminder[] = [];
  for (const r of reminders) {
    if (r.completed || out.length >= REMINDER_LIMIT) continue;
    const owner = lists.find((l) => l.lists.has((r.listName ?? "").trim()));
    if (!owner) continue;
    out.push({
      id: r.id,
      title: r.title,
      ...(r.dueIso ? { dueIso: r.dueIso } : {}),
      ...(r.priority !== undefined ? { priority: r.priority } : {}),
      ...(r.notes ? { notes: r.notes } : {}),
      workspaceRoot: owner.w.root,
      workspaceName: owner.w.name,
    });
  }
  return out;
}

const settle = async <T>(p: Promise<T>, fallback: T): Promise<T> => {
  try {
    return await p;
  } catch {
    return fallback;
  }
};

/** A note's first 1,200 characters; "" for a secret note or one that cannot be read. */
export async function noteSnippet(root: string, relPath: string): Promise<string> {
  try {
    const doc = await getWorkspaceApi(root).readNote(relPath);
    if (isSecretFrontMatter({ ...(doc.meta.extra ?? {}) }) || hasSecretEnvelope(doc.markdownBody)) return "";
    return doc.markdownBody.slice(0, SNIPPET_CHARS);
  } catch {
    return "";
  }
}

// ---------------------------------------------------------------------------------------------
// the action prompt

export const ACTION_SYSTEM = [
  "당신은 사용자가 지금 바로 할 일을 한 줄로 제안하는 비서예요.",
  '각 항목에 대해 지금 할 구체적인 다음 행동을 JSON 배열 하나로만 답하세요: [{"ref": "...", "action": "..."}].',
  "action은 60자 이내의 한국어 명령문이에요. 근거가 없는 항목은 빼세요. 주어진 ref만 쓰세요.",
  DATA_RULE,
].join("\n");

const SOURCE_LABEL: Record<FocusItem["source"], string> = { note: "노트", reminder: "미리알림", event: "일정" };

const whenOf = (i: FocusItem) => {
  const iso = i.dueIso ?? i.startIso;
  return iso ? iso.slice(0, 16).replace("T", " ") : "";
};

/** The action prompt's user text over the items and their snippets. */
export function actionPrompt(items: readonly FocusItem[], snippets: ReadonlyMap<string, string>, now: number, focusBlock = ""): string {
  const lines = items.slice(0, ACTION_ITEMS).map((item, i) => {
    const head = `[${i + 1}] (${SOURCE_LABEL[item.source]}) ${item.title} — ${whenOf(item)} <${item.workspaceName || "캘린더"}>`;
    const snippet = snippets.get(item.id);
    return snippet ? `${head}\n본문 스니펫:\n${snippet.slice(0, ACTION_SNIPPET_CHARS)}` : head;
  });
  const parts = [`현재 시각: ${new Date(now).toISOString()}`, focusBlock, dataBlock("지금 할 항목", lines.join("\n"))].filter(Boolean);
  return clip(parts.join("\n\n"), ACTION_CHARS);
}

/** The answer's actions by item id: refs among the given ones, the first answer per ref. */
export function readActions(answer: string, items: readonly FocusItem[]): Map<string, string> {
  const out = new Map<string, string>();
  const byRef = new Map(items.slice(0, ACTION_ITEMS).map((item, i) => [String(i + 1), item.id]));
  for (const raw of readJsonArray(answer) ?? []) {
    if (!isObject(raw)) continue;
    const ref = String(raw.ref ?? "")
      .replace(/^\[|\]$/g, "")
      .trim();
    const id = byRef.get(ref);
    const action = typeof raw.action === "string" ? raw.action.replace(/\s+/g, " ").trim() : "";
    if (!id || !action || out.has(id)) continue;
    out.set(id, [...action].slice(0, 60).join(""));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// the run

export interface FocusRunInput {
  workspaces: readonly FocusWorkspaceRef[];
  reminders: readonly FocusReminder[];
  events: readonly FocusEvent[];
  notes: ReadonlyMap<string, readonly FocusNote[]>;
  settings: ModelCallSettings | null;
  useLlm: boolean;
  /** A run the user asked for: a CLI agent may suggest the actions. */
  manualLlm: boolean;
  /** The workspace a CLI agent works in. */
  root?: string;
  now?: number;
  snippet?: (root: string, relPath: string) => Promise<string>;
  model?: HubModel;
}

const mapItems = (agenda: FocusAgenda, change: (i: FocusItem) => FocusItem): FocusAgenda => ({
  ...agenda,
  byWorkspace: agenda.byWorkspace.map((w) => ({ ...w, items: w.items.map(change) })),
  global: agenda.global.map(change),
});

/** One run: builds, stores and answers the agenda (null when a run already goes on). */
export async function runFocusAgenda(input: FocusRunInput): Promise<FocusAgenda | null> {
  if (isFocusRunning()) return null;
  setFocusRunning(true);
  const now = input.now ?? Date.now();
  const logRoot = input.root ?? input.workspaces[0]?.root ?? "";
  const runId = logRoot ? startRun(logRoot, { kind: "focus-agenda", trigger: "interval", engine: "llm", title: "포커스 정리" }) : null;
  try {
    const dismissed = pruneDismissed(now);
    const focus = readStickyFocus();
    let agenda = buildAgenda(
      { workspaces: input.workspaces, reminders: input.reminders, events: input.events, notes: input.notes, focus, dismissed },
      now,
    );
    const snippets = new Map<string, string>();
    const read = input.snippet ?? noteSnippet;
    for (const item of agendaItems(agenda)) {
      if (item.source !== "note" || !item.relPath) continue;
      const text = await read(item.workspaceRoot, item.relPath);
      if (text) snippets.set(item.id, text);
    }
    agenda = mapItems(agenda, (i) => {
      const action = snippets.has(i.id) ? snippetAction(snippets.get(i.id)!) : undefined;
      return action ? { ...i, action } : i;
    });
    const cliOk = input.settings?.provider ? !isCliProvider(input.settings.provider) || input.manualLlm : false;
    const items = agendaItems(agenda);
    if (input.useLlm && cliOk && items.length) {
      try {
        const answer = await askHub(
          input.settings,
          {
            system: [ACTION_SYSTEM, stickyFocusRule(focus)].filter(Boolean).join("\n"),
            user: actionPrompt(items, snippets, now, stickyFocusBlock(focus)),
            maxTokens: ACTION_MAX_TOKENS,
            root: input.root,
            allowCli: input.manualLlm,
          },
          input.model ?? currentModel(),
        );
        const actions = readActions(answer, items);
        agenda = mapItems(agenda, (i) => (actions.has(i.id) ? { ...i, action: actions.get(i.id) } : i));
      } catch {
        /* the actions stay as they were */
      }
    }
    writeFocusState({ agenda, lastRunAt: now });
    const surfaced = agendaItems(agenda).length;
    if (runId)
      finishRun(logRoot, runId, surfaced ? { status: "ok", counts: { surfaced }, resultSurface: "focus" } : { status: "skip", counts: { surfaced } });
    return agenda;
  } catch (error) {
    if (runId) finishRun(logRoot, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
    throw error;
  } finally {
    setFocusRunning(false);
  }
}

/** Gathers the run's input from the open workspaces, the reminders, the calendar and the notes. */
export async function gatherFocusInput(): Promise<Omit<FocusRunInput, "settings" | "useLlm" | "manualLlm">> {
  const workspaces = openWorkspaces();
  const access = await backgroundAccess();
  const [reminders, events] = await Promise.all([
    access.reminders ? settle(remindersClient.fetchIncomplete(), [] as Reminder[]) : ([] as Reminder[]),
    access.calendar ? settle(calendarClient.upcoming(2), [] as CalendarEvent[]) : ([] as CalendarEvent[]),
  ]);
  const notes = new Map<string, FocusNote[]>();
  await Promise.all(
    workspaces.map(async (w) => {
      const list = await settle(getWorkspaceApi(w.root).listNotes(), []);
      notes.set(
        w.root,
        [...list]
          .sort((a, b) => b.modifiedMs - a.modifiedMs)
          .slice(0, 6)
          .map((n) => ({ relPath: n.relPath, name: n.name, modifiedMs: n.modifiedMs })),
      );
    }),
  );
  return {
    workspaces,
    reminders: focusReminders(workspaces, reminders),
    events: events.map((e) => ({
      title: e.title,
      startIso: e.startIso,
      endIso: e.endIso,
      allDay: e.allDay,
      ...(e.calendarName ? { calendarName: e.calendarName } : {}),
    })),
    notes,
    root: workspaces[0]?.root,
  };
}

// ---------------------------------------------------------------------------------------------
// the notification

let notified = "";

/** The notification's body: the first three items as "1. <title> — <action>". */
export function notificationBody(items: readonly FocusItem[]): string {
  return items
    .slice(0, 3)
    .map((i, n) => `${n + 1}. ${i.title}${i.action ? ` — ${i.action}` : ""}`)
    .join("\n");
}

/** Posts "Do now — {shown} items" when the agenda has items and its ids differ from the last posted. */
export async function notifyAgenda(agenda: FocusAgenda | null, title: (shown: number) => string): Promise<boolean> {
  const items = agendaItems(agenda);
  if (items.length === 0) return false;
  const ids = items.map((i) => i.id).join("|");
  if (ids === notified) return false;
  notified = ids;
  return notify(title(items.length), notificationBody(items));
}

/** Forgets the last posted ids (tests). */
export const resetFocusNotified = () => void (notified = "");

export { readFocusState };
