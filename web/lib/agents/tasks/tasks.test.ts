import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { addGoal, readGoals, setGoalStatus, writeGoals } from "../goals";
import { addTask, readTasks, type AgentTask } from "../tasks";
import { adoptProposals, nextAutoStart, readSeen, type TaskProposal } from "./adoption";
import {
  coerceOrchestrationRuns,
  completeTask,
  dispatchTask,
  failTask,
  finalizeRun,
  isFinalizable,
  isResumable,
  orchestrationStore,
  pendingIds,
  retryRun,
  setRunStatus,
  startRun,
  type OrchestrationRun,
} from "./orchestration";
import { answerPermission, askPermission, denyTaskPermissions, pendingPermissions, PERMISSION_TIMEOUT_MS } from "./permissions";
import {
  commitMessage,
  type FolderCandidate,
  looksLikeCodeWork,
  pickCodeFolder,
  prNumberOf,
  promptDetail,
  readReview,
  readToolEvent,
  taskPrompt,
  verificationCommands,
} from "./rules";

const ROOT = "/home/u/Notes";
beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("code-work patterns", () => {
  it.each([
    ["로그인 버그 수정", "", true],
    ["결제 모듈 리팩토링", "", true],
    ["빌드 오류 해결", "", true],
    ["새 API 엔드포인트 추가", "", true],
    ["PR 브랜치 정리", "", true],
    ["Implement the sync queue", "", true],
    ["Fix the crash on start", "", true],
    ["patch for failing test", "", true],
    ["Update", "see src/app/page.tsx", true],
    ["bump deps", "pnpm-lock changed", true],
    ["회의록 정리", "지난주 회의 내용을 노트로 요약", false],
    ["Fix typo in the meeting notes", "", false],
    ["Research competitors", "write a summary note", false],
    ["마케팅 계획 작성", "go to market", false],
  ])("%s / %s → %s", (title, detail, code) => {
    expect(looksLikeCodeWork(title, detail)).toBe(code);
  });
});

describe("verification commands", () => {
  const scripts = { build: "tsc", test: "vitest", dev: "next" };
  it.each([
    ["pnpm", ["package.json", "pnpm-lock.yaml"], scripts, ["pnpm run build", "pnpm run test"]],
    ["bun.lockb", ["package.json", "bun.lockb"], scripts, ["bun run build", "bun run test"]],
    ["bun.lock", ["package.json", "bun.lock", "yarn.lock"], scripts, ["bun run build", "bun run test"]],
    ["yarn", ["package.json", "yarn.lock"], { typecheck: "tsc", lint: "eslint ." }, ["yarn run typecheck", "yarn run lint"]],
    [
      "npm by default, in the fixed order",
      ["package.json"],
      { test: "x", lint: "y", build: "z", typecheck: "w" },
      ["npm run typecheck", "npm run build", "npm run lint", "npm run test"],
    ],
    ["package.json without scripts", ["package.json", "Cargo.toml"], null, []],
    ["cargo", ["Cargo.toml"], null, ["cargo build", "cargo clippy", "cargo test"]],
    ["go", ["go.mod", "Makefile"], null, ["go build ./...", "go vet ./...", "go test ./..."]],
    ["none", ["pyproject.toml"], null, []],
  ])("%s", (_, files, s, expected) => {
    expect(verificationCommands(new Set(files), s)).toEqual(expected);
  });
});

describe("code folder detection", () => {
  const folder = (name: string, files: string[], main = false): FolderCandidate => ({ root: `/w/${name}`, name, main, files: new Set(files) });
  it.each([
    ["no project folder", [folder("Notes", ["README.md"], true)], "Fix login", null],
    ["the main folder when it is the only project", [folder("Notes", ["Makefile"], true)], "Fix login", "Notes"],
    ["linked folders before the main one", [folder("Notes", ["package.json"], true), folder("api", ["go.mod"])], "Fix login", "api"],
    ["a name in the title wins, in any case", [folder("api", ["go.mod"]), folder("Web-App", ["pubspec.yaml"])], "web-app 로그인 수정", "Web-App"],
    ["a folder without a marker is no project", [folder("docs", ["index.md"]), folder("svc", ["CMakeLists.txt"])], "docs 정리", "svc"],
  ])("%s", (_, folders, title, expected) => {
    expect(pickCodeFolder(folders, { title })?.name ?? null).toBe(expected);
  });
});

describe("permission prompt detail", () => {
  it.each([
    [{ command: "  pnpm run test  ", file_path: "/a" }, "pnpm run test"],
    [{ command: " ", file_path: "/w/src/a.ts" }, "/w/src/a.ts"],
    [{ path: "src", url: "http://x" }, "src"],
    [{ url: "https://example.com" }, "https://example.com"],
    [{ pattern: "**/*.ts" }, "**/*.ts"],
    [{ notebook_path: "/n.ipynb" }, "/n.ipynb"],
    [{ command: 3, description: "x" }, undefined],
    [{ command: "x".repeat(200) }, "x".repeat(160)],
  ])("%j → %s", (input, expected) => {
    expect(promptDetail(input)).toBe(expected);
  });
});

describe("tool events", () => {
  const cmds = ["pnpm run build", "pnpm run test"];
  it.each([
    [
      { name: "Write", detail: "/w/src/login.ts" },
      { written: "/w/src/login.ts", verification: false },
    ],
    [{ name: "Edit", detail: "src/login.ts" }, { verification: false }],
    [{ name: "Bash", detail: "pnpm run test" }, { verification: true }],
    [{ name: "exec_command", detail: "./check.sh && pnpm run build" }, { verification: true }],
    [{ name: "Bash", detail: "ls -la" }, { verification: false }],
    [{ name: "Read", detail: "/w/src/login.ts" }, { verification: false }],
  ])("%j", (event, expected) => {
    expect(readToolEvent({ type: "tool", ...event }, cmds)).toEqual(expected);
  });
});

describe("the run's prompt and texts", () => {
  const base = {
    agent: { name: "Dev", title: "Engineer", role: "백엔드" },
    title: "로그인 버그 수정",
    detail: "세션 만료 처리",
    commands: ["pnpm run build", "pnpm run test"],
    ontology: "",
    memory: "",
    steps: [],
    skills: [],
  };
  it("names the project folder and the verification commands, or asks for a plan first", () => {
    const text = taskPrompt({ ...base, kind: "project", projectFolder: "/w/.app-orvane-x" });
    expect(text.startsWith('당신은 "Dev" (Engineer) 에이전트입니다. 역할: 백엔드.')).toBe(true);
    expect(text).toContain("/w/.app-orvane-x");
    expect(text).toContain("pnpm run build, pnpm run test");
    expect(text).toContain("## 태스크\n\n로그인 버그 수정");
    expect(text).toContain("먼저 작업 계획을 세운 뒤");
    expect(text).not.toContain("## Master review 수정 요청");
  });
  it("carries memory, steps, the workflow with its skills and the review feedback", () => {
    const text = taskPrompt({
      ...base,
      kind: "workspace",
      memory: "짧은 답을 선호",
      steps: ["원인 찾기", "고치기"],
      workflow: { mermaid: "flowchart TD\n A-->B", outline: "1. A" },
      skills: [{ name: "debug", body: "steps" }],
      feedback: "- null 검사 누락",
    });
    expect(text).toContain("## 워크스페이스 메모리 (이전 행동·선호·중요 맥락)\n\n짧은 답을 선호");
    expect(text).toContain("## 작업 계획 (이 순서로 실행하세요)\n\n1. 원인 찾기\n2. 고치기");
    expect(text).toContain("## 이 워크플로우의 단계가 사용하는 스킬\n\n### debug\nsteps");
    expect(text.endsWith("## Master review 수정 요청\n\n- null 검사 누락\n\n위 blocking 항목을 모두 수정하고 검증하세요.")).toBe(true);
    expect(text).toContain("소스코드는 변경하지 마세요");
  });
  it.each([
    ["https://github.com/o/r/pull/12", 12],
    ["https://gitlab.com/o/r/-/merge_requests/7\n", 7],
    ["created", null],
  ])("pull request number of %s", (out, n) => expect(prNumberOf(out)).toBe(n));
  it("cuts the commit message to 72 characters and approves only without findings", () => {
    expect(commitMessage("x".repeat(100))).toHaveLength(72);
    expect(readReview({ approved: true, summary: "ok", findings: [" "] })).toEqual({ approved: true, summary: "ok", findings: [] });
    expect(readReview({ approved: true, findings: ["null check"] }).approved).toBe(false);
    expect(readReview({ approved: "yes" }).approved).toBe(false);
  });
});

describe("orchestration runs", () => {
  const run = (over: Partial<OrchestrationRun> = {}): OrchestrationRun => ({ ...startRun("g", ["a", "b", "a", ""], 10), ...over });
  it("start takes unique ids", () => {
    expect(run()).toEqual({
      threadId: "g",
      goalId: "g",
      status: "running",
      queue: ["a", "b"],
      inFlight: [],
      completed: [],
      failed: [],
      startedAt: 10,
      updatedAt: 10,
      attempt: 0,
    });
  });
  it.each<[string, (r: OrchestrationRun) => OrchestrationRun, Partial<OrchestrationRun>]>([
    ["dispatch", (r) => dispatchTask(r, "a", 20), { queue: ["b"], inFlight: ["a"], status: "running", updatedAt: 20 }],
    [
      "complete the last one: done",
      (r) => completeTask(dispatchTask({ ...r, queue: ["a"] }, "a", 11), "a", 12),
      { inFlight: [], completed: ["a"], status: "done", attempt: 0 },
    ],
    [
      "complete clears a failure",
      (r) => completeTask({ ...r, queue: [], failed: ["a"], attempt: 2 }, "a", 12),
      { failed: [], completed: ["a"], status: "done", attempt: 0 },
    ],
    ["fail the last one: failed", (r) => failTask({ ...r, queue: ["a"] }, "a", 12), { queue: [], failed: ["a"], status: "failed" }],
    ["fail while others wait: running", (r) => failTask(r, "a", 12), { queue: ["b"], failed: ["a"], status: "running" }],
    ["set status", (r) => setRunStatus(r, "failed", 13), { status: "failed", updatedAt: 13 }],
    ["finalize", (r) => finalizeRun(r, 14), { finalizedAt: 14, updatedAt: 14 }],
    [
      "retry puts the in-flight ones first",
      (r) => retryRun({ ...r, inFlight: ["c", "b"], status: "failed" }, 15),
      { attempt: 1, queue: ["c", "b", "a"], inFlight: [], status: "running" },
    ],
  ])("%s", (_, op, expected) => {
    expect(op(run())).toMatchObject(expected);
  });
  it.each<[string, Partial<OrchestrationRun>, boolean, boolean]>([
    ["running with pending tasks", {}, true, false],
    ["running with nothing pending", { queue: [] }, false, false],
    ["done, not finalized", { queue: [], status: "done" }, false, true],
    ["failed, finalized", { queue: [], status: "failed", finalizedAt: 5 }, false, false],
  ])("%s: resumable %s, finalizable %s", (_, over, resumable, finalizable) => {
    expect(isResumable(run(over))).toBe(resumable);
    expect(isFinalizable(run(over))).toBe(finalizable);
  });
  it("pending ids are the in-flight ones, then the queue; no run is neither", () => {
    expect(pendingIds(run({ inFlight: ["c"] }))).toEqual(["c", "a", "b"]);
    expect(isFinalizable(null)).toBe(false);
  });
  it("reads defensively and keeps one run per goal, newest first", () => {
    expect(
      coerceOrchestrationRuns({ data: [{ goalId: "g", status: "odd", queue: ["a", "a", 3], attempt: -1 }, { goalId: "g" }, { threadId: "x" }] }),
    ).toEqual([
      {
        threadId: "g",
        goalId: "g",
        status: "running",
        queue: ["a"],
        inFlight: [],
        completed: [],
        failed: [],
        startedAt: 0,
        updatedAt: 0,
        attempt: 0,
      },
    ]);
    const store = orchestrationStore(ROOT);
    store.upsert(startRun("g1", ["a"], 1));
    store.upsert(startRun("g2", ["b"], 2));
    store.upsert(dispatchTask(startRun("g1", ["a"], 1), "a", 3));
    expect(store.runs().map((r) => [r.goalId, r.inFlight])).toEqual([
      ["g1", ["a"]],
      ["g2", []],
    ]);
    expect(store.remove("g2")).toBe(true);
    expect(store.forGoal("g2")).toBeNull();
  });
});

describe("adoption of task proposals", () => {
  const proposal = (over: Partial<TaskProposal> = {}): TaskProposal => ({
    sourceKey: "focus:1",
    title: "계약서 검토",
    detail: "근거 노트: 계약 (계약.md)",
    tags: ["에이전트"],
    origin: "focus",
    goal: { title: "법무 정리" },
    ...over,
  });
  it("adds a proposed todo task under a new active goal and remembers the key", () => {
    const [task] = adoptProposals(ROOT, [proposal()]);
    const goal = readGoals(ROOT).find((g) => g.title === "법무 정리")!;
    expect(goal).toMatchObject({ status: "active", proposedByAgent: true });
    expect(task).toMatchObject({
      title: "계약서 검토",
      status: "todo",
      proposedByAgent: true,
      origin: "focus",
      goalId: goal.id,
      sourceKey: "focus:1",
    });
    expect(readSeen(ROOT)).toEqual(["focus:1"]);
    expect(adoptProposals(ROOT, [proposal()])).toEqual([]);
    expect(readTasks(ROOT)).toHaveLength(1);
  });
  it.each([
    ["no key", proposal({ sourceKey: undefined })],
    ["another workspace", proposal({ root: "/elsewhere" })],
  ])("skips a proposal with %s", (_, p) => {
    expect(adoptProposals(ROOT, [p])).toEqual([]);
    expect(readSeen(ROOT)).toEqual([]);
  });
  it("gives a same-titled task the goal when it had none", () => {
    const existing = addTask(ROOT, { title: "계약서 검토" })!;
    expect(adoptProposals(ROOT, [proposal()])).toEqual([]);
    const goal = readGoals(ROOT).find((g) => g.title === "법무 정리")!;
    expect(readTasks(ROOT).find((t) => t.id === existing.id)?.goalId).toBe(goal.id);
  });
  it("wakes a proposed goal of that title", () => {
    const id = addGoal(ROOT, "법무 정리")!;
    setGoalStatus(ROOT, id, "proposed");
    const [task] = adoptProposals(ROOT, [proposal()]);
    expect(task.goalId).toBe(id);
    expect(readGoals(ROOT)).toMatchObject([{ id, status: "active" }]);
  });
  it("adopts nothing with the pipeline off unless forced, and keeps the newest 800 keys", () => {
    expect(adoptProposals(ROOT, [proposal()], { enabled: false })).toEqual([]);
    expect(adoptProposals(ROOT, [proposal()], { enabled: false, force: true })).toHaveLength(1);
    writeGoals(ROOT, []);
    adoptProposals(
      ROOT,
      Array.from({ length: 805 }, (_, i) => proposal({ sourceKey: `k${i}`, title: `t${i}` })),
    );
    const seen = readSeen(ROOT);
    expect(seen).toHaveLength(800);
    expect(seen.at(-1)).toBe("k804");
  });
  it("starts at most one proposed task with an origin at a time", () => {
    const t = (id: string, over: Partial<AgentTask> = {}): AgentTask =>
      ({
        id,
        title: id,
        detail: "",
        status: "todo",
        tags: [],
        proposedByAgent: true,
        origin: "focus",
        createdAt: "",
        updatedAt: 0,
        ...over,
      }) as AgentTask;
    const tasks = [t("a", { origin: undefined }), t("b"), t("c")];
    const opts = { autoRun: false, queued: new Set(["c"]), canRun: () => true };
    expect(nextAutoStart(tasks, new Set(), opts)?.id).toBe("c");
    expect(nextAutoStart(tasks, new Set(), { ...opts, autoRun: true })?.id).toBe("b");
    expect(nextAutoStart(tasks, new Set(["b"]), { ...opts, autoRun: true })).toBeNull();
    expect(nextAutoStart(tasks, new Set(["a"]), { ...opts, autoRun: true, canRun: (x) => x.id !== "b" })?.id).toBe("c");
  });
});

describe("permission prompts", () => {
  it("denies an unanswered prompt after ten minutes with the text, and answers the others", async () => {
    vi.useFakeTimers();
    const late = askPermission("t1", "로그인 버그 수정", "/w", { toolName: "Bash", input: { command: "pnpm run test" } }, 1);
    const allowed = askPermission("t2", "other", "/w", { toolName: "Write", input: { file_path: "/w/a.ts" } }, 2);
    expect(pendingPermissions().map((p) => [p.taskId, p.toolName, p.detail])).toEqual([
      ["t1", "Bash", "pnpm run test"],
      ["t2", "Write", "/w/a.ts"],
    ]);
    expect(answerPermission(pendingPermissions()[1].id, true)).toBe(true);
    await expect(allowed).resolves.toEqual({ behavior: "allow" });
    vi.advanceTimersByTime(PERMISSION_TIMEOUT_MS - 1);
    expect(pendingPermissions()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await expect(late).resolves.toEqual({ behavior: "deny", message: "사용자가 제한 시간 내에 응답하지 않아 거부되었습니다." });
    expect(pendingPermissions()).toEqual([]);
  });
  it("denies a failing task's prompts at once", async () => {
    const asked = askPermission("t3", "x", "/w", { toolName: "Bash", input: {} });
    denyTaskPermissions("t3");
    await expect(asked).resolves.toEqual({ behavior: "deny", message: "실행이 중단되어 거부되었습니다." });
  });
});
