// Workflow runs and scheduled runs over a stand-in host: executors, prompts, produced files,
// failures, the records a run leaves, and skill generation.
import { beforeEach, describe, expect, it, vi } from "vitest";

import { addMember, addSchedule, addWorkflow, readActivities, readRuns, readSchedules, readSkills, updateMember } from "@/lib/agents";
import type { CliRunOptions } from "@/lib/ai";

import type { RunHost, RunProfile } from "./host";
import { NEEDS_CLI, NOT_ON_DESKTOP, resultDocument, runScheduleNow, tickSchedules } from "./scheduledRun";
import { SKILL_GEN_FAILED, createSkillWithAi, parseSkillAnswer } from "./skillGen";
import { runWorkflow } from "./workflowRun";

const ROOT = "/home/u/Notes";
const profile = (id: string, provider: string, extra: Partial<RunProfile> = {}): RunProfile => ({
  id,
  name: `P ${id}`,
  provider,
  model: "",
  agentAutoApprove: false,
  settings: { provider, apiKey: "k", model: "" },
  ...extra,
});

function fakeHost(script: { cli?: (o: CliRunOptions) => { text?: string; tools?: Array<[string, string]>; error?: string }; chat?: (prompt: string) => string } = {}) {
  const cliCalls: CliRunOptions[] = [];
  const chatCalls: Array<{ system?: string; prompt: string; maxTokens?: number }> = [];
  const notices: string[] = [];
  let now = Date.parse("2026-03-04T10:00:00Z");
  const host: RunHost = {
    isDesktop: () => true,
    async runCli(o) {
      cliCalls.push(o);
      const out = script.cli?.(o) ?? { text: "done" };
      for (const [name, detail] of out.tools ?? []) o.onEvent({ type: "tool", name, detail });
      if (out.text) o.onEvent({ type: "assistant", text: out.text });
      if (out.error !== undefined) return { errored: true, errorText: out.error };
      return { errored: false };
    },
    async chat(_s, r) {
      const prompt = r.messages[0].content;
      chatCalls.push({ system: r.system, prompt, maxTokens: r.maxTokens });
      return { text: script.chat?.(prompt) ?? " chat answer " };
    },
    profiles: async () => ({ profiles: [profile("cli", "claude-cli"), profile("chat", "openai"), profile("auto", "codex-cli", { agentAutoApprove: true })], selectedId: "chat" }),
    workspaceName: () => "Notes",
    notice: (t) => void notices.push(t),
    now: () => now,
  };
  return { host, cliCalls, chatCalls, notices, advance: (ms: number) => (now += ms) };
}

beforeEach(() => localStorage.clear());

describe("workflow run", () => {
  it("passes each result on under 선행 노드 결과, collects written files and runs chat nodes on their profile", async () => {
    const ada = addMember(ROOT, "Ada", "Writes", "Writer")!;
    updateMember(ROOT, ada.id, { persona: "Calm" });
    const w = addWorkflow(ROOT, {
      name: "Report",
      description: "Weekly report",
      diagram: "flowchart TD\n  A[Collect] --> B[Write]",
      content: { B: "Write it up" },
      executors: { A: { kind: "provider", aiProfileId: "cli" }, B: { kind: "agent", agentId: ada.id } },
    })!;
    const { host, cliCalls, chatCalls } = fakeHost({
      cli: () => ({ text: "collected 3 notes", tools: [["Write", "/home/u/Notes/Reports/a.md"], ["Read", "/home/u/Notes/x.md"], ["Edit", "relative.md"], ["write", "/home/u/Notes/Reports/a.md"]] }),
    });
    const steps: string[] = [];
    const out = await runWorkflow(host, ROOT, w, { name: "Weekly", occasion: "daily 9:00", prompt: "Do the report" }, { onStep: (i, n, s, who) => steps.push(`${i}/${n} ${s.node.id} ${who}`) });
    expect(out).toEqual({ result: "chat answer", files: ["/home/u/Notes/Reports/a.md"], nodes: 2 });
    expect(steps).toEqual(["1/2 A P cli", "2/2 B Ada"]);
    expect(cliCalls[0]).toMatchObject({ provider: "claude-cli", root: ROOT });
    expect(cliCalls[0].bypassPermissions).toBeUndefined();
    expect(cliCalls[0].prompt).toContain("선행 노드: 없음");
    expect(cliCalls[0].prompt).toContain("전체 요청:\nDo the report");
    // Ada has no profile of her own: the trigger's, else the selected one (chat)
    expect(chatCalls).toHaveLength(1);
    expect(chatCalls[0].maxTokens).toBe(2048);
    expect(chatCalls[0].prompt).toContain("선행 노드 결과:\n### A\ncollected 3 notes");
    expect(chatCalls[0].prompt).toContain("담당 Agent: Ada (Writer)\n역할: Writes\n페르소나: Calm");
    expect(chatCalls[0].prompt).toContain("현재 노드 지시:\nWrite it up");
    expect(chatCalls[0].system).toContain("페르소나: Calm");
  });

  it.each([
    ["flowchart TD\n  A --> B\n  B --> A", {}, "Workflow에 순환 연결이 있습니다 (A, B)."],
    ["", {}, "Workflow에 실행할 노드가 없습니다."],
    ["flowchart TD\n  A", { A: { kind: "provider", aiProfileId: "gone" } }, "존재하지 않는 AI 프로필입니다: gone"],
    ["flowchart TD\n  A", { A: { kind: "agent", agentId: "nobody" } }, "존재하지 않거나 미수락 상태인 Agent입니다: nobody"],
  ])("%j fails with its message", async (diagram, executors, message) => {
    const w = addWorkflow(ROOT, { name: "W", diagram, executors })!;
    await expect(runWorkflow(fakeHost().host, ROOT, w, { name: "t", occasion: "o" })).rejects.toThrow(message);
  });

  it("a failing node ends the run with its text; bypass only when switched on", async () => {
    const w = addWorkflow(ROOT, { name: "W", diagram: "flowchart TD\n  A[First] --> B[Second]" })!;
    const { host, cliCalls } = fakeHost({ cli: (o) => (o.prompt.includes("(B)") ? { error: "disk full" } : { text: "ok" }) });
    await expect(runWorkflow(host, ROOT, w, { name: "t", occasion: "o", aiProfileId: "cli", autoApprove: true })).rejects.toThrow("disk full");
    expect(cliCalls.map((c) => c.bypassPermissions)).toEqual([true, true]);
    const quiet = fakeHost({ cli: () => ({ error: "" }) });
    await expect(runWorkflow(quiet.host, ROOT, w, { name: "t", occasion: "o", aiProfileId: "auto" })).rejects.toThrow("First 노드 실행에 실패했습니다.");
    expect(quiet.cliCalls[0].bypassPermissions).toBe(true);
  });
});

describe("scheduled run", () => {
  it("a due direct prompt runs once on its CLI profile and records ok with the written note", async () => {
    const t0 = new Date("2026-03-04T10:00:00Z");
    const id = addSchedule(ROOT, { name: "Digest", prompt: "Summarise", cadence: { kind: "interval", everyMinutes: 30 }, aiProfileId: "cli" }, t0)!;
    const { host, cliCalls, notices, advance } = fakeHost({ cli: () => ({ text: "wrote it", tools: [["Write", `${ROOT}/Digest/today.md`]] }) });
    expect(tickSchedules(host, ROOT)).toHaveLength(0);
    advance(30 * 60_000);
    const first = tickSchedules(host, ROOT);
    // the same schedule is not started twice while it runs
    expect(tickSchedules(host, ROOT)).toHaveLength(0);
    await Promise.all([...first]);
    expect(cliCalls).toHaveLength(1);
    expect(cliCalls[0].prompt).toContain("예약 주기: every 30m");
    expect(cliCalls[0].prompt).toContain("요청:\nSummarise");
    expect(cliCalls[0].bypassPermissions).toBeUndefined();
    const s = readSchedules(ROOT).find((x) => x.id === id)!;
    expect(s).toMatchObject({ lastStatus: "ok", lastHref: "Digest/today.md", nextRunAt: t0.getTime() + 60 * 60_000 });
    expect(notices).toEqual(["예약 실행: Digest", "예약 실행 완료: Digest"]);
    expect(readActivities(ROOT).map((a) => [a.agentId, a.title, a.href])).toEqual([
      ["scheduled", "예약 실행 완료: Digest", "Digest/today.md"],
      ["scheduled", "예약 실행 시작: Digest", undefined],
    ]);
    expect(readRuns(ROOT)[0]).toMatchObject({ kind: "scheduled", status: "ok", engine: "cli", title: "예약 실행 — Digest", href: "Digest/today.md" });
  });

  it("skips off the desktop and without a CLI profile; a missing workflow is an error", async () => {
    const a = addSchedule(ROOT, { name: "A", prompt: "p", cadence: { kind: "daily", time: "9:00" } })!;
    const off = fakeHost();
    off.host.isDesktop = () => false;
    await runScheduleNow(off.host, ROOT, a);
    expect(readSchedules(ROOT)[0]).toMatchObject({ lastStatus: "skip", lastError: NOT_ON_DESKTOP });
    // the selected profile is a chat one
    await runScheduleNow(fakeHost().host, ROOT, a);
    expect(readSchedules(ROOT)[0]).toMatchObject({ lastStatus: "skip", lastError: NEEDS_CLI });
    const b = addSchedule(ROOT, { name: "B", prompt: "", workflowId: "gone", cadence: { kind: "daily", time: "9:00" } })!;
    const h = fakeHost();
    await runScheduleNow(h.host, ROOT, b);
    expect(readSchedules(ROOT).find((s) => s.id === b)).toMatchObject({ lastStatus: "error", lastError: "연결된 Workflow를 찾을 수 없습니다: gone" });
    expect(h.notices.at(-1)).toBe("예약 실행 실패: B");
    expect(readRuns(ROOT)[0]).toMatchObject({ status: "error", engine: "mixed" });
  });

  it("a workflow schedule logs each node and counts them", async () => {
    const w = addWorkflow(ROOT, { name: "W", diagram: "flowchart TD\n  A[One] --> B[Two]" })!;
    const id = addSchedule(ROOT, { name: "S", prompt: "go", workflowId: w.id, cadence: { kind: "daily", time: "9:00" } })!;
    await runScheduleNow(fakeHost().host, ROOT, id);
    expect(readActivities(ROOT).map((a) => [a.title, a.detail])).toEqual([
      ["예약 실행 완료: S", "chat answer"],
      ["Workflow 2/2: Two", "담당: 워크스페이스 기본 AI"],
      ["Workflow 1/2: One", "담당: 워크스페이스 기본 AI"],
      ["예약 실행 시작: S", undefined],
    ]);
    expect(readRuns(ROOT)[0].counts).toEqual({ nodes: 2 });
  });

  it("names the result document relative to the root", () => {
    expect(resultDocument(["/home/u/Notes/a.md", "/home/u/Notes/b.txt"], ROOT)).toBe("a.md");
    expect(resultDocument(["/elsewhere/x/out.md"], ROOT)).toBe("out.md");
    expect(resultDocument(["/home/u/Notes/a.txt"], ROOT)).toBeUndefined();
  });
});

describe("skill generation", () => {
  it.each([
    ['```json\n{"name": "Minutes", "description": "after meetings", "body": "1. x"}\n```', { name: "Minutes", description: "after meetings", body: "1. x" }],
    ['Here: {"name": " N ", "body": "b"} done', { name: "N", description: "", body: "b" }],
    ['{"name": " "}', null],
    ["no json", null],
  ])("reads %s", (text, skill) => expect(parseSkillAnswer(text)).toEqual(skill));

  it("adds the generated skill; a CLI profile runs read-only; a blank answer adds nothing", async () => {
    const { host, chatCalls, cliCalls, notices } = fakeHost({ chat: () => '{"name":"Minutes","description":"d","body":"b"}', cli: () => ({ text: "{}" }) });
    const s = await createSkillWithAi(host, ROOT, "meeting minutes");
    expect(s).toMatchObject({ name: "Minutes", enabled: true });
    expect(chatCalls[0].maxTokens).toBe(1500);
    expect(await createSkillWithAi(host, ROOT, "again", "cli")).toBeNull();
    expect(cliCalls[0].readOnly).toBe(true);
    expect(cliCalls[0].prompt).toContain("이미 있는 스킬(중복 피하기): Minutes");
    expect(notices).toEqual([SKILL_GEN_FAILED]);
    expect(readSkills(ROOT)).toHaveLength(1);
  });
});

vi.mock("@/lib/workspace", async (original) => ({ ...(await original<object>()), showNotice: () => 0 }));
