// The automatic screening of focus items (only with `agentTaskAutoRun`): the open workspace's items
// not screened before pass the ownership gate; the ones judged the user's own become agent tasks
// (the automatic start runs them), the others are held. Each verdict is kept for the toast.
import { useSyncExternalStore } from "react";

import type { ModelCallSettings } from "@/lib/ai";
import { jsonStorage } from "@/lib/client";
import { readWorkspaceInfo } from "@/lib/workspace";

import { isObject } from "../codec";
import { gateWorkspaceContext, ownershipGate, type GateItem, type HubModel } from "../master";
import { finishRun, startRun } from "../runLog";
import { adoptProposals, type TaskProposal } from "../tasks/adoption";
import { basisLine, type FocusItem } from "./model";

export type FocusVerdict = "mine" | "held";

const verdicts = new Map<string, FocusVerdict>();
const watchers = new Set<() => void>();
let snapshot: ReadonlyMap<string, FocusVerdict> = new Map();
const notify = () => {
  snapshot = new Map(verdicts);
  [...watchers].forEach((w) => w());
};
const subscribe = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};

export const focusVerdicts = () => snapshot;
export const useFocusVerdictMap = () => useSyncExternalStore(subscribe, focusVerdicts, focusVerdicts);

/** Whether `agentTaskAutoRun` is on for the workspace (off by default). */
export function autoRunOn(root: string): boolean {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  return isObject(s) && s.agentTaskAutoRun === true;
}

/** A focus item as an agent-task proposal. */
export function focusProposal(item: FocusItem): TaskProposal {
  return {
    sourceKey: `focus:${item.id}`,
    title: [...(item.action || item.title)].slice(0, 200).join(""),
    detail: basisLine(item),
    tags: ["에이전트"],
    origin: "focus",
    goal: { title: item.title },
    root: item.workspaceRoot,
  };
}

/**
 * Screens the items of `root` not screened before; answers the counts, or null when nothing was
 * screened (auto-run off, no new items).
 */
export async function screenFocusItems(
  root: string,
  items: readonly FocusItem[],
  settings: ModelCallSettings | null,
  options: { model?: HubModel; recentTitles?: readonly string[]; pipelineEnabled?: boolean } = {},
): Promise<{ screened: number; mine: number; held: number } | null> {
  if (!root || !autoRunOn(root)) return null;
  const fresh = items.filter((i) => i.workspaceRoot === root && !verdicts.has(i.id));
  if (fresh.length === 0) return null;
  const info = readWorkspaceInfo(root);
  const context = gateWorkspaceContext({ overview: info.overview, recentTitles: options.recentTitles });
  const gateItems: GateItem[] = fresh.map((i) => ({
    ref: i.id,
    kind: "focus",
    title: i.title,
    ...(i.detail ? { detail: i.detail } : {}),
    workspace: i.workspaceName,
    workspaceContext: context,
  }));
  const runId = startRun(root, { kind: "autorun-screen", trigger: "interval", engine: "llm", title: "자동실행 심사" });
  const result = await ownershipGate(settings, gateItems, options.model);
  const mine = fresh.filter((i) => result.get(i.id)?.mine === true);
  for (const i of fresh) verdicts.set(i.id, result.get(i.id)?.mine === true ? "mine" : "held");
  notify();
  if (mine.length) adoptProposals(root, mine.map(focusProposal), { enabled: options.pipelineEnabled !== false });
  const counts = { screened: fresh.length, mine: mine.length, held: fresh.length - mine.length };
  finishRun(root, runId, { status: "ok", detail: `포커스 · 본인 작업 ${counts.mine} · 보류 ${counts.held}`, counts });
  return counts;
}

/** Forgets the verdicts (tests). */
export function resetFocusVerdicts(): void {
  verdicts.clear();
  notify();
}
