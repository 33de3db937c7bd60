// The focus agenda in the window: runs on request (opening the toast, the rebuild buttons) and, on
// the desktop, 5 s after start and every 600 s, with a notification when the shown items change;
// the plan of an item opened in the plan dialog, and its run as a queued agent task.
import { isDesktop } from "@/lib/client";
import { workspaceSnapshot } from "@/lib/workspace";

import { openPlanDialog } from "./dialog";
import { focusHost } from "./host";
import { agendaItems, type FocusAgenda, type FocusItem } from "./model";
import { adoptPlan, OtherWorkspaceError, proposePlan, type FocusPlan } from "./plan";
import { FOCUS_EVERY_MS, FOCUS_FIRST_MS, gatherFocusInput, noteSnippet, notifyAgenda, runFocusAgenda } from "./run";
import { screenFocusItems } from "./screen";
import { readFocusState, resetFocus, resetFocusWorkspace } from "./store";

/** Runs the agenda now; `manual` lets a CLI agent suggest the actions. Null when a run goes on or fails. */
export async function refreshFocus(options: { manual?: boolean } = {}): Promise<FocusAgenda | null> {
  try {
    const input = await gatherFocusInput();
    const root = workspaceSnapshot().root ?? input.root ?? "";
    const settings = root
      ? ((await focusHost()
          ?.callSettings(root)
          .catch(() => null)) ?? null)
      : null;
    const agenda = await runFocusAgenda({ ...input, root, settings, useLlm: settings != null, manualLlm: options.manual === true });
    if (agenda && root) void screenFocusItems(root, agendaItems(agenda), settings).catch(() => null);
    return agenda;
  } catch {
    return null;
  }
}

/** "Clear all and rebuild": forgets everything and runs as the user's run. */
export function rebuildFocus(): Promise<FocusAgenda | null> {
  resetFocus();
  return refreshFocus({ manual: true });
}

/** "Reset this workspace": empties its items, forgets the dismissals of its candidates, runs again. */
export function rebuildFocusWorkspace(root: string): Promise<FocusAgenda | null> {
  const ids = agendaItems(readFocusState().agenda)
    .filter((i) => i.workspaceRoot === root)
    .map((i) => i.id);
  resetFocusWorkspace(root, ids);
  return refreshFocus({ manual: true });
}

/** On the desktop: a run 5 s from now and every 600 s, each followed by the notification. */
export function startFocusSchedule(notificationTitle: (shown: number) => string): () => void {
  if (!isDesktop()) return () => undefined;
  const pass = async () => {
    const agenda = await refreshFocus();
    if (agenda) await notifyAgenda(agenda, notificationTitle).catch(() => false);
  };
  const first = setTimeout(() => void pass(), FOCUS_FIRST_MS);
  const every = setInterval(() => void pass(), FOCUS_EVERY_MS);
  return () => {
    clearTimeout(first);
    clearInterval(every);
  };
}

export interface FocusPlanOptions {
  /** Called once the task was made (an inbox card that opened the plan is accepted). */
  onStarted?: (taskId: string) => void;
  /** The running set of the task runner (an earlier task still running is kept). */
  running?: () => ReadonlySet<string>;
}

/** The dictionary keys the plan dialog shows for a refusal. */
export const PLAN_CANNOT_RUN = "focus.plan.cannotRun";
export const PLAN_OTHER_WORKSPACE = "focus.plan.otherWorkspace";

/** Opens the plan dialog for a focus item. */
export function openFocusPlan(item: FocusItem, options: FocusPlanOptions = {}): void {
  const root = () => workspaceSnapshot().root ?? "";
  let snippet: Promise<string> | null = null;
  const snippetOf = () => (snippet ??= item.source === "note" && item.relPath ? noteSnippet(item.workspaceRoot, item.relPath) : Promise.resolve(""));
  openPlanDialog({
    basis: `${item.title}${item.workspaceName ? ` · ${item.workspaceName}` : ""}`,
    async load(instruction): Promise<FocusPlan> {
      const r = item.workspaceRoot || root();
      const settings =
        (await focusHost()
          ?.callSettings(r)
          .catch(() => null)) ?? null;
      const text = await snippetOf();
      const withInstruction = instruction.trim() ? `${text}\n\n사용자 추가 지시: ${instruction.trim()}` : text;
      return proposePlan(settings, item, withInstruction, { root: r, isDesktop: isDesktop() });
    },
    refusal() {
      const r = root();
      if (item.workspaceRoot && item.workspaceRoot !== r) return PLAN_OTHER_WORKSPACE;
      const host = focusHost();
      return host && isDesktop() && host.canRunTasks(r) ? null : PLAN_CANNOT_RUN;
    },
    async run(choice) {
      const r = root();
      const host = focusHost();
      if (!host || !isDesktop() || !host.canRunTasks(r)) return PLAN_CANNOT_RUN;
      try {
        const task = adoptPlan(r, item, choice, options.running?.() ?? new Set());
        if (!task) return "focus.annotate.failed";
        host.queueTask(r, task.id);
        options.onStarted?.(task.id);
        return null;
      } catch (error) {
        return error instanceof OtherWorkspaceError ? PLAN_OTHER_WORKSPACE : "focus.annotate.failed";
      }
    },
  });
}

/** An inbox card as a focus item of the open workspace (source "note"). */
export function cardFocusItem(
  card: { id: string; title: string; detail?: string; relPath?: string },
  root: string,
  workspaceName: string,
): FocusItem {
  return {
    id: `card:${card.id}`,
    title: card.title,
    source: "note",
    reasonKind: "recent-note",
    workspaceRoot: root,
    workspaceName,
    score: 0,
    ...(card.detail ? { detail: card.detail } : {}),
    ...(card.relPath ? { relPath: card.relPath } : {}),
  };
}
