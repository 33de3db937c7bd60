// Routed workflow runs of inbox cards: the automatic check on its timers (off until the user
// switches it on), the ownership gate before an automatic run, the card marked done after one.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  DEFAULT_SWITCHES,
  addWorkflow,
  provideInboxHost,
  readActivities,
  readInbox,
  readRuns,
  writeInbox,
  type AgentSwitches,
  type InboxSuggestion,
} from "@/lib/agents";
import { writeWorkspaceInfo } from "@/lib/workspace";

import type { RunHost, RunProfile } from "./host";
import { GATE_REFUSED, ROUTED_EVERY_MS, ROUTED_FIRST_MS, runRouted, startRoutedRuns } from "./routedRun";

const ROOT = "/home/u/Notes";
const chatProfile: RunProfile = {
  id: "chat",
  name: "Chat",
  provider: "openai",
  model: "",
  agentAutoApprove: false,
  settings: { provider: "openai", apiKey: "k", model: "" },
};

function fakeHost(gate: (ref: string) => { mine: boolean; reason?: string }) {
  const prompts: string[] = [];
  const host: RunHost = {
    isDesktop: () => true,
    runCli: async () => ({ errored: false }),
    async chat(_s, r) {
      const prompt = r.messages[0].content as string;
      if (r.system?.includes("판정자")) {
        const ref = /\[([^\]]+)\] \(제안\)/.exec(prompt)?.[1] ?? "";
        return { text: JSON.stringify([{ ref, ...gate(ref) }]) };
      }
      prompts.push(prompt);
      return { text: "노드 결과" };
    },
    profiles: async () => ({ profiles: [chatProfile], selectedId: "chat" }),
    workspaceName: () => "Notes",
    notice: () => undefined,
    now: () => Date.now(),
  };
  return { host, prompts };
}

const routed = (id: string, workflowId: string, over: Partial<InboxSuggestion> = {}): InboxSuggestion => ({
  id,
  kind: "general",
  title: `카드 ${id}`,
  detail: "주간 보고를 정리",
  priority: 50,
  status: "new",
  action: { type: "run-workflow", workflowId, workflowName: "Report" },
  createdAt: "2026-03-01T00:00:00.000Z",
  ...over,
});

let switches: AgentSwitches;
let undo: () => void;
const flush = async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
};

beforeEach(() => {
  localStorage.clear();
  switches = { ...DEFAULT_SWITCHES };
  undo = provideInboxHost({ callSettings: async () => null, switches: () => switches });
  writeWorkspaceInfo(ROOT, { overview: "주간 보고 작업" });
});
afterEach(() => {
  undo();
  vi.useRealTimers();
});

describe("automatic routed runs", () => {
  it("is off by default: nothing runs at 45 s or after 180 s more", async () => {
    vi.useFakeTimers();
    const w = addWorkflow(ROOT, { name: "Report", diagram: "flowchart TD\n  A[Collect] --> B[Write]" })!;
    writeInbox(ROOT, { suggestions: [routed("a", w.id)], lastRunAt: null });
    const { host, prompts } = fakeHost(() => ({ mine: true }));
    const stop = startRoutedRuns(ROOT, host);
    await vi.advanceTimersByTimeAsync(ROUTED_FIRST_MS + ROUTED_EVERY_MS);
    await flush();
    stop();
    expect(prompts).toEqual([]);
    expect(readRuns(ROOT)).toEqual([]);
  });

  it("switched on, runs the first routed card's workflow after the gate and marks it done", async () => {
    vi.useFakeTimers();
    switches = { ...switches, capabilityAutoRun: true };
    const w = addWorkflow(ROOT, { name: "Report", diagram: "flowchart TD\n  A[Collect] --> B[Write]" })!;
    writeInbox(ROOT, { suggestions: [routed("gone", "workflow-missing"), routed("a", w.id), routed("b", w.id)], lastRunAt: null });
    const { host, prompts } = fakeHost(() => ({ mine: true }));
    const stop = startRoutedRuns(ROOT, host);
    await vi.advanceTimersByTimeAsync(ROUTED_FIRST_MS - 1);
    expect(prompts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    stop();
    expect(prompts).toHaveLength(2);
    expect(prompts[0]).toContain("실행 계기: Report · 주기 모니터링 자율 처리");
    expect(prompts[0]).toContain("전체 요청:\n카드 a\n\n주간 보고를 정리");
    expect(readInbox(ROOT).suggestions.map((s) => [s.id, s.status])).toEqual([
      ["gone", "new"],
      ["a", "done"],
      ["b", "new"],
    ]);
    expect(readRuns(ROOT).map((r) => [r.kind, r.status, r.agentId])).toEqual([["capability-run", "ok", "capability-runner"]]);
    expect(readActivities(ROOT).map((a) => a.title)).toEqual([
      "워크플로 실행 완료: Report",
      "Report 2/2: Write",
      "Report 1/2: Collect",
      "워크플로 실행 시작: Report",
    ]);
  });

  it("a refusal of the gate ends the run with its reason; a user's run needs no gate and leaves the card to the acceptance", async () => {
    const w = addWorkflow(ROOT, { name: "Report", diagram: "flowchart TD\n  A[Collect]" })!;
    const refused = fakeHost(() => ({ mine: false, reason: "다른 사람의 일" }));
    await expect(runRouted(refused.host, ROOT, routed("a", w.id), { automatic: true })).rejects.toThrow("다른 사람의 일");
    const silent = fakeHost(() => ({ mine: false }));
    await expect(runRouted(silent.host, ROOT, routed("a", w.id), { automatic: true })).rejects.toThrow(GATE_REFUSED);
    expect(refused.prompts).toEqual([]);
    writeInbox(ROOT, { suggestions: [routed("a", w.id)], lastRunAt: null });
    await expect(runRouted(refused.host, ROOT, routed("a", w.id), { automatic: false })).resolves.toEqual({ name: "Report" });
    expect(refused.prompts[0]).toContain("사용자 실행");
    expect(readInbox(ROOT).suggestions[0].status).toBe("new");
  });
});
