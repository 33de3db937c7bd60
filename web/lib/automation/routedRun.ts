// A card's workflow run ("capability-run"): the workflow a card is routed to, run with the routed
// agent's profile. An automatic run first passes the ownership gate; a refusal ends it with the
// gate's reason. A successful automatic run marks the card done. One routed run at a time per
// window. The automatic check runs only while "settings.capability.toggle" is switched on (off by
// default: a model-written card must not start an agent unattended until the user allows it).
import {
  agentSwitches,
  findWorkflow,
  finishRun,
  gateWorkspaceContext,
  logActivity,
  markDone,
  ownershipGate,
  pendingOf,
  readInbox,
  readTeam,
  startRun,
  suppressedToday,
  systemAgent,
  type InboxSuggestion,
} from "@/lib/agents";
import { getWorkspaceApi, readWorkspaceInfo, registerWorkspaceSync } from "@/lib/workspace";

import { appRunHost, type RunHost } from "./host";
import { runWorkflow } from "./workflowRun";

export const GATE_REFUSED = "자동 실행 심사를 통과하지 못했어요 (이 워크스페이스의 일이 아닐 수 있음).";
export const WORKFLOW_GONE = "연결된 Workflow를 더 이상 찾을 수 없어요 (이름 변경·삭제됨).";
export const WORKFLOW_UNREADABLE = "Workflow를 읽을 수 없어요.";
export const AUTO_OCCASION = "주기 모니터링 자율 처리";
export const USER_OCCASION = "사용자 실행";
export const ROUTED_FIRST_MS = 45_000;
export const ROUTED_EVERY_MS = 180_000;

const AGENT = systemAgent("capability-runner", "워크플로 자율 처리");

/** The workflow a card is routed to: its "run-workflow" action's, else its routing's. */
export function routedWorkflowId(s: Pick<InboxSuggestion, "action" | "routing">): string | undefined {
  if (s.action.type === "run-workflow" && s.action.workflowId) return s.action.workflowId;
  return s.routing?.workflowId || undefined;
}

let busy = false;

/** Whether a routed run is going on in this window. */
export const routedRunBusy = () => busy;

export class RoutedRunError extends Error {}

/** The gate's verdict on a card for an automatic run; null when it passed. */
async function gateRefusal(host: RunHost, root: string, s: InboxSuggestion): Promise<string | null> {
  const { profiles, selectedId } = await host.profiles(root);
  const profile = profiles.find((p) => p.id === selectedId) ?? profiles[0];
  // without a configured profile there is no gate to ask (and no workflow node can run either)
  if (!profile?.provider) return null;
  const notes = await getWorkspaceApi(root)
    .listNotes()
    .catch(() => []);
  const titles = [...notes].sort((a, b) => b.modifiedMs - a.modifiedMs).map((n) => n.name);
  const workspaceContext = gateWorkspaceContext({
    overview: readWorkspaceInfo(root).overview,
    recentTitles: titles.slice(0, 8),
    noteTitles: titles.slice(0, 20),
  });
  const model = { chatComplete: host.chat, runCliAgent: host.runCli, isDesktop: host.isDesktop };
  const verdicts = await ownershipGate(
    profile.settings,
    [{ ref: s.id, kind: "suggestion", title: s.title, detail: s.detail, workspace: host.workspaceName(root), workspaceContext }],
    model,
  );
  const v = verdicts.get(s.id);
  return v?.mine === true ? null : v?.reason || GATE_REFUSED;
}

/**
 * Runs the card's workflow; answers its name. Throws the reason of a refusal, a missing workflow
 * or a failed run; a second run while one goes on is refused at once.
 */
export async function runRouted(host: RunHost, root: string, s: InboxSuggestion, options: { automatic: boolean }): Promise<{ name: string }> {
  const workflowId = routedWorkflowId(s);
  if (!workflowId) throw new RoutedRunError("");
  if (busy) throw new RoutedRunError("");
  busy = true;
  try {
    if (options.automatic) {
      const refusal = await gateRefusal(host, root, s);
      if (refusal) throw new RoutedRunError(refusal);
    }
    const workflow = findWorkflow(root, workflowId);
    if (!workflow) throw new RoutedRunError(WORKFLOW_GONE);
    if (typeof workflow.diagram !== "string") throw new RoutedRunError(WORKFLOW_UNREADABLE);
    const name = workflow.name || workflow.id;
    const member = s.routing?.agentId ? readTeam(root).find((m) => m.id === s.routing?.agentId) : undefined;
    const prompt = [s.title, s.detail].filter((x) => x.trim()).join("\n\n");
    const trigger = {
      name,
      occasion: options.automatic ? AUTO_OCCASION : USER_OCCASION,
      prompt,
      ...(member?.aiProfileId ? { aiProfileId: member.aiProfileId } : {}),
    };
    const started = `워크플로 실행 시작: ${name}`;
    host.notice(started);
    logActivity(root, { ...AGENT, kind: "task-run", title: started });
    const runId = startRun(root, {
      kind: "capability-run",
      trigger: options.automatic ? "interval" : "user",
      engine: "mixed",
      ...AGENT,
      title: started,
    });
    try {
      const out = await runWorkflow(host, root, workflow, trigger, {
        onStep: (i, n, step) => {
          const text = `${name} ${i}/${n}: ${step.node.label || step.node.id}`;
          host.notice(text);
          logActivity(root, { ...AGENT, kind: "task-run", title: text });
        },
      });
      const finished = `워크플로 실행 완료: ${name}`;
      host.notice(finished);
      logActivity(root, { ...AGENT, kind: "task-run", title: finished, ...(out.result ? { detail: [...out.result].slice(0, 400).join("") } : {}) });
      finishRun(root, runId, {
        status: "ok",
        counts: { nodes: out.nodes },
        ...(out.result ? { detail: [...out.result].slice(0, 400).join("") } : {}),
      });
      if (options.automatic) markDone(root, s.id, host.now());
      return { name };
    } catch (e) {
      const message = (e instanceof Error && e.message) || "";
      const failed = `워크플로 실행 실패: ${name}`;
      host.notice(failed);
      logActivity(root, { ...AGENT, kind: "task-run", title: failed, ...(message ? { detail: message } : {}) });
      finishRun(root, runId, { status: "error", error: message || failed });
      throw new RoutedRunError(message);
    }
  } finally {
    busy = false;
  }
}

const tried = new Map<string, Set<string>>();

/**
 * The automatic check: with the switch on and on the desktop, the first pending card (inbox
 * order) routed to an existing workflow and not yet tried in this session is run. Answers
 * whether one was started; a refusal or failure is recorded by the run, never thrown.
 */
export async function checkRoutedRuns(host: RunHost, root: string): Promise<boolean> {
  if (!root || !host.isDesktop() || !agentSwitches(root).capabilityAutoRun || busy) return false;
  const seen = tried.get(root) ?? new Set<string>();
  tried.set(root, seen);
  const card = pendingOf(readInbox(root).suggestions, suppressedToday(root)).find((s) => {
    const id = routedWorkflowId(s);
    return !!id && !seen.has(s.id) && !!findWorkflow(root, id);
  });
  if (!card) return false;
  seen.add(card.id);
  await runRouted(host, root, card, { automatic: true }).catch(() => undefined);
  return true;
}

/** The automatic check of an opened workspace: 45 s after it opens, then every 180 s; answers its stop. */
export function startRoutedRuns(root: string, host: RunHost = appRunHost): () => void {
  tried.delete(root);
  let interval: ReturnType<typeof setInterval> | null = null;
  const tick = () => void checkRoutedRuns(host, root).catch(() => false);
  const first = setTimeout(() => {
    tick();
    interval = setInterval(tick, ROUTED_EVERY_MS);
  }, ROUTED_FIRST_MS);
  return () => {
    clearTimeout(first);
    if (interval) clearInterval(interval);
  };
}

/** Registers the check for every workspace that opens; answers the function that takes it back. */
export const contributeRoutedRuns = (): (() => void) => registerWorkspaceSync((root) => startRoutedRuns(root));
