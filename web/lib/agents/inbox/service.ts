// The inbox's running parts: the analysis `run` (one at a time per workspace) with its AI run
// record and the toast for new cards while the hub is closed, the acceptance of a card through
// the action runner (provided by whoever executes actions; without one the acceptance is only
// recorded), the enrichment of a shown card (asked once, never again), and the hub's open flag.
import { type ModelCallSettings } from "@/lib/ai";
import { dismissToast, showToast } from "@/lib/workspace";

import { finishRun, startRun } from "../runLog";
import { askHub, currentModel, readObjectOrNull, type HubModel } from "../master";
import { analyze } from "./analysis";
import { inboxHost } from "./host";
import { AI_TASK_MAX, ACTION_BUTTONS, kindLabel, readDiagram, withoutConceptDuplicates, type InboxSuggestion } from "./model";
import { gatherSnapshot, type InboxSnapshot } from "./snapshot";
import {
  INBOX_KEEP,
  ingestBatch,
  ingestRecommendationBatch,
  markSeen,
  pendingOf,
  readInbox,
  recordAccepted,
  suppressedToday,
  writeInbox,
} from "./store";

// ---------------------------------------------------------------------------------------------
// running state

const running = new Set<string>();
const listeners = new Set<() => void>();
const notify = () => [...listeners].forEach((l) => l());

export function subscribeInboxRunning(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export const isInboxRunning = (root: string) => running.has(root);

/** Takes the root's one analysis slot (the inbox analysis and the workspace analysis share it); false while taken. */
export function claimRun(root: string): boolean {
  if (!root || running.has(root)) return false;
  running.add(root);
  notify();
  return true;
}

export function releaseRun(root: string): void {
  if (running.delete(root)) notify();
}

// ---------------------------------------------------------------------------------------------
// the hub's open flag and the toast

let hubIsOpen = false;
let hubRoot = "";
let opener: (() => void) | null = null;
let toastId: number | null = null;
const hubListeners = new Set<() => void>();

export const TOAST_KIND = "inbox";

/** The hub tells the inbox whether it is open; opening marks every new card seen and hides the toast. */
export function setHubOpen(open: boolean, root = ""): void {
  hubIsOpen = open;
  hubRoot = root;
  if (open) {
    if (toastId !== null) dismissToast(toastId);
    toastId = null;
    if (root) markSeen(root);
  }
  [...hubListeners].forEach((l) => l());
}

export const isHubOpen = () => hubIsOpen;
export const openHubRoot = () => hubRoot;

export function subscribeHubOpen(listener: () => void): () => void {
  hubListeners.add(listener);
  return () => void hubListeners.delete(listener);
}

/** The hub registers how it opens at the inbox (the toast's click); answers the function that takes it back. */
export function provideInboxOpener(open: () => void): () => void {
  opener = open;
  return () => {
    if (opener === open) opener = null;
  };
}

export const openInbox = () => opener?.();

/** The toast of `count` new cards, unless the hub is open. */
export function announceNew(count: number): void {
  if (count <= 0 || hubIsOpen) return;
  if (toastId !== null) dismissToast(toastId);
  toastId = showToast({ kind: TOAST_KIND, count, onOpen: () => openInbox() });
}

// ---------------------------------------------------------------------------------------------
// the analysis

export interface RunOptions {
  /** The call settings; by default the host's for the root. */
  settings?: ModelCallSettings | null;
  model?: HubModel;
  now?: number;
  /** A snapshot made elsewhere (tests); by default gathered now. */
  snapshot?: InboxSnapshot;
}

const newCount = (root: string) => readInbox(root).suggestions.filter((s) => s.status === "new").length;

/**
 * The inbox analysis of `root`: the fixed cards and the checked model pass merged into the inbox,
 * `lastRunAt` set, the "inbox-run" AI run recorded. Answers the number of new cards afterwards,
 * 0 at once while another analysis of the root runs. A failure is recorded and passed on.
 */
export async function runInbox(root: string, options: RunOptions = {}): Promise<number> {
  if (!claimRun(root)) return 0;
  const runId = startRun(root, { kind: "inbox-run", trigger: "interval", engine: "llm", title: "받은함 분석" });
  try {
    const now = options.now ?? Date.now();
    const host = inboxHost();
    const settings = options.settings !== undefined ? options.settings : ((await host?.callSettings(root).catch(() => null)) ?? null);
    const snapshot = options.snapshot ?? (await gatherSnapshot(root, now));
    const ontology = host?.ontology ? await host.ontology(root, snapshot.documents).catch(() => null) : null;
    const suppressed = suppressedToday(root, now);
    const before = readInbox(root);
    const result = await analyze(snapshot, {
      settings,
      now,
      model: options.model ?? currentModel(),
      ontology,
      existing: pendingOf(before.suggestions, suppressed),
    });
    const batch = withoutConceptDuplicates([...result.heuristics, ...result.model]).filter((s) => !suppressed.has(s.id));
    // re-read: the user may have decided cards while the model answered
    const state = readInbox(root);
    writeInbox(root, { suggestions: ingestBatch(state.suggestions, batch, INBOX_KEEP), lastRunAt: new Date(now).toISOString() });
    const fresh = newCount(root);
    if (runId)
      finishRun(
        root,
        runId,
        fresh > 0 ? { status: "ok", counts: { suggestions: fresh }, resultSurface: "inbox" } : { status: "skip", counts: { suggestions: 0 } },
      );
    announceNew(fresh);
    return fresh;
  } catch (error) {
    if (runId) finishRun(root, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
    throw error;
  } finally {
    releaseRun(root);
  }
}

/** The master cycle's recommendations merged in (see `ingestRecommendationBatch`), with the toast for new ones. */
export function ingestRecommendations(root: string, batch: readonly unknown[], now: number = Date.now()): number {
  const fresh = ingestRecommendationBatch(root, batch, now);
  announceNew(fresh);
  return fresh;
}

// ---------------------------------------------------------------------------------------------
// acceptance

/** What running a card's action answers: the message to show, and whether the card is marked accepted. */
export interface ActionOutcome {
  message: string;
  /** False leaves the card pending (the user completes it elsewhere). */
  mark?: boolean;
}

/** Runs a card's action; throws with the text to show when it fails. */
export type InboxActionRunner = (root: string, suggestion: InboxSuggestion) => Promise<ActionOutcome>;

let actionRunner: InboxActionRunner | null = null;

/** Installs the runner of the cards' actions; answers the function that takes it back. */
export function provideInboxActionRunner(next: InboxActionRunner): () => void {
  actionRunner = next;
  return () => {
    if (actionRunner === next) actionRunner = null;
  };
}

export type AcceptResult = { ok: true; message: string } | { ok: false; error: string };

/** Accepts a card: runs its action (when a runner is installed) and, unless it says otherwise, records the acceptance. */
export async function acceptSuggestion(root: string, id: string): Promise<AcceptResult> {
  const suggestion = readInbox(root).suggestions.find((s) => s.id === id);
  if (!suggestion) return { ok: false, error: "The source item is missing." };
  let outcome: ActionOutcome = { message: "" };
  if (actionRunner) {
    try {
      outcome = await actionRunner(root, suggestion);
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }
  if (outcome.mark !== false) recordAccepted(root, id);
  return { ok: true, message: outcome.message };
}

// ---------------------------------------------------------------------------------------------
// enrichment

export const ENRICH_INPUT_CHARS = 4_000;
export const ENRICH_MAX_TOKENS = 800;

export const ENRICH_SYSTEM = [
  '당신은 제안 카드를 보완하는 도우미예요. 카드 내용만 보고 JSON 객체 하나만 답하세요: {"diagram", "aiRunnable", "aiTask"}.',
  "diagram은 checklist {subject, items}, link-map {source, targets}, timeline {items: [{label, when}]}, conflict {issue, sides}, flow {steps} 중 하나예요. 노드는 {kind, label, detail?}.",
  "aiRunnable은 에이전트가 사용자 없이 끝낼 수 있는 일일 때만 true로 하고, 그때 aiTask에 에이전트에게 줄 지시를 쓰세요.",
].join("\n");

const asked = new Set<string>();

/** The enrichment's input text for a card (4,000 characters). */
export function enrichmentText(s: InboxSuggestion): string {
  const lines = [
    `제안 [${kindLabel(s.kind)}] ${s.title}`,
    `내용: ${s.detail}`,
    `수락 시 앱 동작: ${ACTION_BUTTONS[s.action.type]}`,
    "근거:",
    ...(s.sources ?? []).map((x) => `- ${x.label}${x.detail ? ` — ${x.detail}` : ""}`),
  ];
  return lines.join("\n").slice(0, ENRICH_INPUT_CHARS);
}

/** What an enrichment answer gives the card; null when it has neither a diagram nor a verdict. */
export function readEnrichment(answer: string): Pick<InboxSuggestion, "diagram" | "aiRunnable" | "aiTask"> | null {
  const value = readObjectOrNull(answer);
  if (!value) return null;
  const diagram = readDiagram(value.diagram);
  const aiTask = typeof value.aiTask === "string" ? [...value.aiTask.trim()].slice(0, AI_TASK_MAX).join("") : "";
  if (!diagram && typeof value.aiRunnable !== "boolean") return null;
  return {
    ...(diagram ? { diagram } : {}),
    ...(typeof value.aiRunnable === "boolean" ? { aiRunnable: value.aiRunnable === true && aiTask !== "" } : {}),
    ...(aiTask ? { aiTask } : {}),
  };
}

/**
 * Asks the model once for a shown card's diagram and agent verdict (a CLI profile only on the
 * desktop, read-only and told to use no tools) and stores what it gives; a card is asked once
 * per session, and never again after a failure. Answers whether the card changed.
 */
export async function enrichSuggestion(
  root: string,
  id: string,
  options: { settings?: ModelCallSettings | null; model?: HubModel } = {},
): Promise<boolean> {
  const key = `${root}\u0000${id}`;
  const card = readInbox(root).suggestions.find((s) => s.id === id);
  if (!card || card.aiRunnable !== undefined || asked.has(key)) return false;
  asked.add(key);
  try {
    const settings =
      options.settings !== undefined
        ? options.settings
        : ((await inboxHost()
            ?.callSettings(root)
            .catch(() => null)) ?? null);
    const answer = await askHub(
      settings,
      { system: ENRICH_SYSTEM, user: enrichmentText(card), maxTokens: ENRICH_MAX_TOKENS, root, allowCli: true },
      options.model ?? currentModel(),
    );
    const found = readEnrichment(answer);
    if (!found) return false;
    const state = readInbox(root);
    const i = state.suggestions.findIndex((s) => s.id === id);
    if (i < 0) return false;
    const current = state.suggestions[i];
    const next: InboxSuggestion = {
      ...current,
      ...(found.aiRunnable !== undefined ? { aiRunnable: found.aiRunnable } : {}),
      ...(found.aiTask ? { aiTask: found.aiTask } : {}),
      ...(found.diagram && !current.diagram ? { diagram: found.diagram } : {}),
    };
    const list = [...state.suggestions];
    list[i] = next;
    return writeInbox(root, { ...state, suggestions: list });
  } catch {
    return false;
  }
}

/** Forgets which cards were asked (tests). */
export function resetEnrichment(): void {
  asked.clear();
}
