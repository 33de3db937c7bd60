// The automatic screening of cards (with "run proposed agent tasks automatically" on): pending
// cards that can become tasks and were not screened before pass the ownership gate; the ones it
// judges the user's own work in this workspace are adopted as proposed tasks, which the
// background runs then start. The gate lets nothing through without an API profile.
import type { ModelCallSettings } from "@/lib/ai";
import { subscribeStoreChange } from "@/lib/client";
import { displayName, getWorkspaceApi, readWorkspaceInfo } from "@/lib/workspace";

import { recordRun } from "../runLog";
import { GATE_ITEMS, currentModel, gateWorkspaceContext, ownershipGate, type HubModel } from "../master";
import { adoptProposals, type TaskProposal } from "../tasks/adoption";
import { canBecomeTask, cardToTask } from "./actions";
import { agentSwitches, inboxHost } from "./host";
import { INBOX_APPLIED, INBOX_CHANGED, pendingOf, readInbox, suppressedToday } from "./store";

export const SCREEN_DELAY_MS = 1_000;

const screened = new Map<string, Set<string>>();

export interface ScreenResult {
  screened: number;
  mine: number;
  held: number;
}

export interface ScreenOptions {
  settings?: ModelCallSettings | null;
  model?: HubModel;
  now?: number;
}

/**
 * Screens the pending cards of `root` that can become tasks and were not screened in this window
 * (15 at a time); answers the counts, or null when the switch is off or nothing is left to screen.
 */
export async function screenCards(root: string, options: ScreenOptions = {}): Promise<ScreenResult | null> {
  const switches = agentSwitches(root);
  if (!root || !switches.agentTaskAutoRun) return null;
  const done = screened.get(root) ?? new Set<string>();
  screened.set(root, done);
  const cards = pendingOf(readInbox(root).suggestions, suppressedToday(root))
    .filter((s) => canBecomeTask(s) && !done.has(s.id))
    .slice(0, GATE_ITEMS);
  if (cards.length === 0) return null;
  cards.forEach((c) => done.add(c.id));
  const settings =
    options.settings !== undefined
      ? options.settings
      : ((await inboxHost()
          ?.callSettings(root)
          .catch(() => null)) ?? null);
  const notes = await getWorkspaceApi(root)
    .listNotes()
    .catch(() => []);
  const titles = [...notes].sort((a, b) => b.modifiedMs - a.modifiedMs).map((n) => n.name);
  const info = readWorkspaceInfo(root);
  const workspaceContext = gateWorkspaceContext({ overview: info.overview, recentTitles: titles.slice(0, 8), noteTitles: titles.slice(0, 20) });
  const workspace = info.displayName?.trim() || displayName(root);
  const verdicts = await ownershipGate(
    settings,
    cards.map((c) => ({ ref: c.id, kind: "suggestion", title: c.title, detail: c.detail, workspace, workspaceContext })),
    options.model ?? currentModel(),
  );
  const mine = cards.filter((c) => verdicts.get(c.id)?.mine === true);
  const proposals = mine.map(cardToTask).filter((p): p is TaskProposal => p !== null);
  if (proposals.length) adoptProposals(root, proposals, { enabled: switches.agentTaskPipelineEnabled, ...(options.now ? { now: options.now } : {}) });
  const result = { screened: cards.length, mine: mine.length, held: cards.length - mine.length };
  recordRun(
    root,
    {
      kind: "autorun-screen",
      status: "ok",
      trigger: "event",
      title: "자동실행 심사",
      detail: `제안 · 본인 작업 ${result.mine} · 보류 ${result.held}`,
      counts: { ...result },
    },
    new Date(options.now ?? Date.now()),
  );
  return result;
}

/** Screens the cards of an opened workspace whenever its inbox changes; answers its stop. */
export function startScreening(root: string): () => void {
  screened.delete(root);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let busy = false;
  const soon = () => {
    if (timer) return;
    timer = setTimeout(() => {
      timer = null;
      if (busy) return;
      busy = true;
      void screenCards(root)
        .catch(() => null)
        .finally(() => {
          busy = false;
        });
    }, SCREEN_DELAY_MS);
  };
  const offs = [INBOX_CHANGED, INBOX_APPLIED].map((name) => subscribeStoreChange(name, root, soon));
  soon();
  return () => {
    if (timer) clearTimeout(timer);
    offs.forEach((off) => off());
  };
}

/** Forgets what was screened (tests). */
export function resetScreening(): void {
  screened.clear();
}
