// The goal prompts against the fake provider on 127.0.0.1, its request log read back: planner
// questions become decisions, answering the last re-plans with the answers, a failed or
// unreadable verification keeps the goal active with a decision, and the draft's path.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { startFakeAi, type FakeAi } from "@/e2e/fake-ai.mjs";
import { chatComplete, httpProvider, registerProvider, type CliRunOptions, type ModelCallSettings } from "@/lib/ai";

import type { HubModel } from "../master/prompts";

import { readActivities } from "../activity";
import { readDecisions } from "../decisions";
import { addGoal, readGoals } from "../goals";
import { addTask, readTasks } from "../tasks";
import { orchestrationStore, startRun } from "../tasks/orchestration";
import { addMember } from "../team";
import { readWorkflows } from "../workflows";
import { readDraft } from "./draft";
import { createGoalHub, type GoalHost } from "./orchestrator";

const ROOT = "/home/u/Notes";
let fake: FakeAi;
let offProvider: () => void = () => undefined;
beforeAll(async () => {
  fake = await startFakeAi();
});
afterAll(() => fake.stop());
beforeEach(() => {
  fake.reset();
  localStorage.clear();
  localStorage.setItem("orvane:service-addresses", JSON.stringify({ openaiApi: fake.url }));
  offProvider = registerProvider(httpProvider);
});
afterEach(() => offProvider());

const openai: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "gpt-test" };
type Body = { messages: Array<{ role: string; content: string }>; max_tokens?: number; max_completion_tokens?: number };
const bodies = () => fake.requests.map((r) => r.body as Body);
const userText = (i: number) => bodies()[i].messages.find((m) => m.role === "user")!.content;
const tokens = (i: number) => bodies()[i].max_tokens ?? bodies()[i].max_completion_tokens;

function setup(over: Partial<GoalHost> = {}) {
  const notes = new Map<string, string>();
  const notices: string[] = [];
  const host: GoalHost = {
    now: () => Date.now(),
    isDesktop: () => false,
    profile: () => ({ settings: openai, cli: false }),
    configured: () => true,
    profiles: () => [{ id: "p1", name: "OpenAI", provider: "openai", model: "gpt-test" }],
    canRun: () => false,
    workspaceName: () => "Notes",
    noteTitles: async () => ["Roadmap"],
    writeNote: async (_root, path, text) => void notes.set(path, text),
    phase: () => undefined,
    failTaskLog: () => undefined,
    notify: (_root, key) => void notices.push(key),
    openAiSettings: () => undefined,
    recommendTeam: () => undefined,
    runner: () => null,
    loopEnabled: () => true,
    openRoot: () => ROOT,
    model: { chatComplete, runCliAgent: () => Promise.reject(new Error("no CLI")), isDesktop: () => false },
    ...over,
  };
  return { hub: createGoalHub(host), notes, notices };
}

describe("planning a goal", () => {
  it("turns the planner's questions into decisions and no tasks; answering the last re-plans with them", async () => {
    const { hub, notices } = setup();
    addMember(ROOT, "Mina", "writer");
    const goalId = addGoal(ROOT, "Launch the site", "a small site")!;
    fake.script({ text: JSON.stringify({ tasks: [{ title: "Draft copy", order: 1 }], questions: ["Which domain?", { question: "Which host?", kind: "choice", choices: ["A", "B"] }] }) });
    await hub.runGoal(ROOT, goalId);
    expect(readTasks(ROOT)).toEqual([]);
    const asked = readDecisions(ROOT).filter((d) => d.goalId === goalId && d.status === "pending");
    expect(asked.map((d) => [d.question, d.kind, d.choices, d.taskId])).toEqual(
      expect.arrayContaining([
        ["Which domain?", "free", [], undefined],
        ["Which host?", "choice", ["A", "B"], undefined],
      ]),
    );
    expect(notices).toContain("workspace.goalRun.decisions");
    expect(tokens(0)).toBe(2_000);
    expect(userText(0)).toContain("- Mina (에이전트) — writer");
    expect(userText(0)).toContain("- id=p1 · OpenAI · provider=openai · model=gpt-test");
    expect(userText(0)).toContain("<<<자료: 워크스페이스>>>\n노트 제목: Roadmap\n<<<자료 끝>>>"); // workspace material is data

    const domain = asked.find((d) => d.question === "Which domain?")!;
    const host = asked.find((d) => d.question === "Which host?")!;
    hub.answer(ROOT, domain.id, "example.org");
    expect(fake.requests).toHaveLength(1); // one question still open
    fake.script({ text: JSON.stringify({ tasks: [{ title: "Draft copy", order: 1 }], questions: [] }) });
    hub.answer(ROOT, host.id, "B");
    await vi.waitFor(() => expect(readTasks(ROOT)).toHaveLength(1));
    expect(notices).toContain("workspace.decision.resumed");
    const replan = userText(1);
    expect(replan).toContain("[확인된 사항] (이미 사용자가 답한 질문 — 다시 묻지 말 것)");
    expect(replan).toContain("- Q: Which domain?\n  A: example.org");
    expect(replan).toContain("- Q: Which host?\n  A: B");
    // nothing can run in the browser: the task waits as "todo"
    expect(readTasks(ROOT)[0]).toMatchObject({ title: "Draft copy", status: "todo", goalId, proposedByAgent: true });
    expect(notices).toContain("workspace.goalRun.done");
  });

  it("drafts a plan from a description, revises it and applies it", async () => {
    const { hub, notices } = setup();
    addMember(ROOT, "Mina", "writer");
    fake.script(
      { text: '{"title": "`Launch plan`"}' },
      { text: JSON.stringify({ tasks: [{ title: "Outline", order: 1 }], questions: ["Audience?"] }) },
      { text: JSON.stringify({ tasks: [{ title: "Outline", order: 1, agentName: "MINA", workflowDiagram: "flowchart TD\n A[x] --> B[y]" }, { title: "Review" }], questions: [] }) },
    );
    const goalId = await hub.createGoal(ROOT, "Plan the launch\nwith details");
    expect(tokens(0)).toBe(120);
    expect(readGoals(ROOT)[0]).toMatchObject({ id: goalId, title: "Launch plan", status: "active", detail: "Plan the launch\nwith details" });
    const draft = readDraft(ROOT)!;
    expect(draft.tasks.map((t) => t.title)).toEqual(["Outline"]);
    draft.questions[0].answer = "engineers";
    await hub.refineDraft(ROOT, "add a review step");
    expect(userText(2)).toContain("[현재 계획]\n- (1) Outline");
    expect(userText(2)).toContain("[사용자 보완 요청]\nadd a review step");
    expect(userText(2)).toContain("- Q: Audience?\n  A: engineers");
    const revised = readDraft(ROOT)!;
    expect(revised.tasks.map((t) => [t.title, t.order])).toEqual([["Outline", 1], ["Review", 1_000_001]]);
    revised.questions.push({ id: "q", question: "Deadline?", kind: "free", choices: [], answer: "Friday" });
    expect(hub.applyDraft(ROOT, revised)).toBe(2);
    expect(readDraft(ROOT)).toBeNull();
    expect(readGoals(ROOT)[0].detail).toBe("Plan the launch\nwith details\n\n[확인된 사항]\n- Q: Deadline?\n  A: Friday");
    const outline = readTasks(ROOT).find((t) => t.title === "Outline")!;
    expect(outline).toMatchObject({ agentName: "Mina", status: "todo", order: 1 });
    expect(readWorkflows(ROOT).find((w) => w.id === outline.workflowId)).toMatchObject({ name: "Outline", description: "목표: Launch plan" });
    expect(readActivities(ROOT).some((a) => a.title === "목표 계획 적용: Launch plan" && a.detail === "태스크 2")).toBe(true);
    expect(notices).toContain("workspace.goalPlan.applied");
  });
});

describe("finalising a goal", () => {
  function finishedGoal() {
    const goalId = addGoal(ROOT, 'Ship: "v2"?')!;
    const t = addTask(ROOT, { title: "Build", goalId, status: "done" })!;
    orchestrationStore(ROOT).upsert({ ...startRun(goalId, [], 1), completed: [t.id], status: "done" });
    return goalId;
  }
  const summary = { text: "## Ship — 종합 요약\n### 목표 개요\n…" };

  it.each([
    ["an HTTP 500", { status: 500, body: "down" }],
    ["an answer without JSON", { text: "I think it went well." }],
    ["a non-boolean achieved", { text: '{"achieved": "yes", "summary": "looks fine"}' }],
  ])("keeps the goal active with a decision after %s", async (_name, verification) => {
    const { hub, notes, notices } = setup();
    const goalId = finishedGoal();
    fake.script(summary, verification);
    await hub.finalize(ROOT, goalId);
    expect(tokens(0)).toBe(2_000);
    expect(tokens(1)).toBe(1_500);
    expect([...notes.keys()]).toEqual(["목표 요약/Ship v2.md"]);
    expect(readGoals(ROOT)[0].status).toBe("active");
    const d = readDecisions(ROOT).find((x) => x.goalId === goalId && x.status === "pending");
    expect(d?.question).toBe('목표 미달: Ship: "v2"? — 다음 단계는?');
    expect(notices).toEqual(["workspace.goalVerify.gaps"]);
    expect(orchestrationStore(ROOT).forGoal(goalId)?.finalizedAt).toBeTypeOf("number");
  });

  it("marks the goal done when the verifier says it is achieved", async () => {
    const { hub, notices } = setup();
    const goalId = finishedGoal();
    fake.script(summary, { text: '{"achieved": true, "summary": "all there", "gaps": []}' });
    await hub.finalize(ROOT, goalId);
    expect(readGoals(ROOT)[0].status).toBe("done");
    expect(notices).toEqual(["workspace.goalVerify.done"]);
    expect(userText(1)).toContain("[종합 요약]\n<<<자료: 종합 요약>>>\n## Ship — 종합 요약");
    expect(readActivities(ROOT).map((a) => a.title)).toEqual(expect.arrayContaining(['목표 취합: Ship: "v2"?', '목표 검증 완료: Ship: "v2"?']));
  });
});

describe("a CLI profile", () => {
  it("runs every goal prompt read-only: title, plan, summary and verification", async () => {
    const runs: CliRunOptions[] = [];
    const answers = ['{"title": "CLI goal"}', '{"tasks": [], "questions": []}', "## CLI goal — 종합 요약", '{"achieved": true}'];
    const model: HubModel = {
      chatComplete,
      isDesktop: () => true,
      runCliAgent: async (options) => {
        runs.push(options);
        options.onEvent({ type: "assistant", text: answers.shift() ?? "" });
        return { errored: false, sessionId: "s" };
      },
    };
    const { hub } = setup({ isDesktop: () => true, profile: () => ({ settings: { provider: "claude-cli", apiKey: "", model: "" }, cli: true }), model });
    const goalId = (await hub.createGoal(ROOT, "do it"))!;
    orchestrationStore(ROOT).upsert({ ...startRun(goalId, [], 1), status: "done" });
    await hub.finalize(ROOT, goalId);
    expect(runs).toHaveLength(4);
    expect(runs.map((r) => [r.readOnly, r.bypassPermissions, r.root])).toEqual(Array(4).fill([true, false, ROOT]));
    expect(readGoals(ROOT)[0]).toMatchObject({ title: "CLI goal", status: "done" });
  });
});
