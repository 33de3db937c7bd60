import { beforeEach, describe, expect, it } from "vitest";

import type { CliRunOptions, CliRunResult } from "@/lib/ai";
import { taskRunLogStore, type TaskRunLogs } from "@/lib/git";

import { readActivities } from "../activity";
import { addGoal } from "../goals";
import { addTask, readTasks, type AgentTask } from "../tasks";
import { orchestrationStore } from "./orchestration";
import { answerPermission, pendingPermissions } from "./permissions";
import { createTaskPipeline, type Execution, type TaskHost, type TaskProfile } from "./pipeline";
import { DESKTOP_CLI_ONLY } from "./rules";

const ROOT = "/home/u/Notes";
const REPO = "/home/u/app";

interface Fake {
  host: TaskHost;
  calls: CliRunOptions[];
  git: string[];
  review: { approved: boolean; findings: string[] };
  prState: string;
}

function fakeHost(approval: TaskProfile["approval"] = "full-auto"): Fake {
  let logs: TaskRunLogs = {};
  const store = taskRunLogStore(
    ROOT,
    () => logs,
    (next) => (logs = next),
  );
  const fake: Fake = { host: null as never, calls: [], git: [], review: { approved: true, findings: [] }, prState: "open" };
  let prs: Array<{ number: number; headBranch: string; url: string }> = [];
  const ok = (output = "") => Promise.resolve({ ok: true, output });
  const runCliAgent = async (o: CliRunOptions): Promise<CliRunResult> => {
    fake.calls.push(o);
    if (o.prompt.includes('"steps"')) o.onEvent({ type: "assistant", text: '{"steps": ["원인 찾기", "고치기"], "work": "code"}' });
    else if (o.prompt.includes('"approved"'))
      o.onEvent({
        type: "assistant",
        text: JSON.stringify({ approved: fake.review.approved, summary: "검토 요약", findings: fake.review.findings }),
      });
    else {
      if (o.onPermission) {
        const d = await o.onPermission({ toolName: "Bash", input: { command: "pnpm run test" } });
        if (d.behavior !== "allow") return { errored: true, errorText: "denied" };
      }
      o.onSessionId?.("session-1");
      o.onEvent({ type: "tool", name: "Edit", detail: `${o.root}/src/login.ts` });
      o.onEvent({ type: "tool", name: "Bash", detail: "pnpm run test" });
      o.onEvent({ type: "assistant", text: "로그인 버그를 고쳤습니다." });
    }
    return { errored: false, sessionId: "session-1" };
  };
  fake.host = {
    isDesktop: () => true,
    now: () => 1_000,
    profile: () => ({ id: "p", label: "Claude", approval, settings: { provider: "claude-cli", apiKey: "", model: "" } }),
    options: () => ({ autoCreatePrOnTaskDone: false, masterMemoryEnabled: false, masterMemoryCompactContext: false }),
    folders: async () => [{ root: REPO, name: "app", main: false, files: new Set(["package.json", "pnpm-lock.yaml"]) }],
    folderInfo: async () => ({ files: new Set(["package.json", "pnpm-lock.yaml"]), scripts: { build: "tsc", test: "vitest" } }),
    noteTitles: async () => [],
    logs: () => ({ ...store, logs: () => logs }),
    model: { isDesktop: () => true, runCliAgent, chatComplete: () => Promise.reject(new Error("no API")) },
    git: {
      prepare: async (_repo, task, execution) => ({
        worktreePath: execution?.worktreePath ?? `/home/u/.app-orvane-${task.id.slice(0, 4)}`,
        branch: execution?.branch ?? "feat/code-task-x",
      }),
      status: async () => ({ staged: [], unstaged: ["src/login.ts"], conflicted: [] }),
      stage: (f, p) => (fake.git.push(`stage ${p.join(",")}`), ok()),
      commit: (f, m) => (fake.git.push(`commit ${m}`), ok()),
      push: () => (fake.git.push("push"), ok()),
      prList: async () => prs,
      createPr: (f, title) => {
        fake.git.push(`pr ${title}`);
        prs = [{ number: 7, headBranch: "feat/code-task-x", url: "https://github.com/o/app/pull/7" }];
        return ok("https://github.com/o/app/pull/7\n");
      },
      prContext: async () => ({ baseBranch: "main", commits: ["feat(agent): 로그인 버그 수정"], diffStat: "1 file", diff: "+fix" }),
      prState: async () => ({ state: fake.prState, url: "https://github.com/o/app/pull/7" }),
      cleanup: async (e: Execution) => void fake.git.push(`cleanup ${e.worktreePath}`),
    },
  };
  return fake;
}

const execution = (f: Fake, id: string) => f.host.logs(ROOT).logs()[id]?.execution;
const status = (id: string) => readTasks(ROOT).find((t) => t.id === id)?.status;

let task: AgentTask;
beforeEach(() => {
  localStorage.clear();
  const goalId = addGoal(ROOT, "로그인 안정화")!;
  task = addTask(ROOT, { title: "로그인 버그 수정", goalId })!;
});

describe("a goal's code task on its worktree", () => {
  it("commits, opens the request, passes the review and waits for the merge; the merge completes it", async () => {
    const f = fakeHost();
    const pipeline = createTaskPipeline(f.host);
    await pipeline.run(ROOT, task);
    const [plan, work, review] = f.calls;
    expect(plan.readOnly).toBe(true);
    expect(review.readOnly).toBe(true);
    expect(review.root).toBe(work.root);
    expect(work).toMatchObject({ root: expect.stringContaining(".app-orvane-"), bypassPermissions: true });
    expect(work.prompt).toContain("pnpm run build, pnpm run test");
    expect(f.git).toEqual(["stage src/login.ts", "commit feat(agent): 로그인 버그 수정", "pr 로그인 버그 수정"]);
    expect(execution(f, task.id)).toMatchObject({ phase: "merge-ready", prNumber: 7, sessionId: "session-1", branch: "feat/code-task-x" });
    expect(status(task.id)).toBe("doing");
    expect(readActivities(ROOT).map((a) => a.title)).toContain("PR 리뷰 통과: 로그인 버그 수정");
    expect(pipeline.refusal(ROOT, task)).not.toBeNull();

    await pipeline.watch(ROOT);
    expect(execution(f, task.id)?.phase).toBe("merge-ready");
    f.prState = "merged";
    await pipeline.watch(ROOT);
    expect(execution(f, task.id)?.phase).toBe("complete");
    expect(f.git.at(-1)).toMatch(/^cleanup .*\.app-orvane-/);
    expect(status(task.id)).toBe("done");
    expect(orchestrationStore(ROOT).forGoal(task.goalId!)).toMatchObject({ completed: [task.id], status: "done" });
  });

  it("a request closed unmerged sends the task back to todo", async () => {
    const f = fakeHost();
    const pipeline = createTaskPipeline(f.host);
    await pipeline.run(ROOT, task);
    f.prState = "closed";
    await pipeline.watch(ROOT);
    expect(execution(f, task.id)).toMatchObject({ phase: "failed", error: "PR #7이 merge 없이 닫혔습니다." });
    expect(execution(f, task.id)?.prNumber).toBeUndefined();
    expect(status(task.id)).toBe("todo");
  });

  it("findings three times in a row leave the task doing in changes-requested, each run carrying the feedback", async () => {
    const f = fakeHost();
    f.review = { approved: false, findings: ["null 검사 누락"] };
    const pipeline = createTaskPipeline(f.host);
    for (let i = 1; i <= 3; i++) {
      await pipeline.run(ROOT, readTasks(ROOT).find((t) => t.id === task.id)!);
      expect(execution(f, task.id)).toMatchObject({ phase: "changes-requested", reviewAttempts: i });
      expect(status(task.id)).toBe(i < 3 ? "todo" : "doing");
    }
    const runs = f.calls.filter((c) => !c.readOnly);
    expect(runs[0].prompt).not.toContain("## Master review 수정 요청");
    expect(runs[1].prompt).toContain("## Master review 수정 요청\n\n검토 요약\n- null 검사 누락");
    expect(runs[1].sessionId).toBe("session-1");
    expect(f.host.logs(ROOT).logs()[task.id].status).toBe("failed");
  });
});

describe("runs elsewhere and refusals", () => {
  it("refuses without a CLI profile on the desktop", async () => {
    const f = fakeHost();
    f.host.profile = () => ({ id: "p", label: "API", approval: "ask", settings: { provider: "openai", apiKey: "k", model: "" } });
    const pipeline = createTaskPipeline(f.host);
    expect(pipeline.refusal(ROOT, task)).toBe(DESKTOP_CLI_ONLY);
    await expect(pipeline.run(ROOT, task)).rejects.toThrow(DESKTOP_CLI_ONLY);
  });

  it("an ask-mode run waits for the permission prompt and finishes once allowed", async () => {
    const f = fakeHost("ask");
    const plain = addTask(ROOT, { title: "로그인 버그 수정 보고" })!;
    const pipeline = createTaskPipeline(f.host);
    const running = pipeline.run(ROOT, plain);
    await new Promise((r) => setTimeout(r, 10));
    expect(pipeline.running().has(plain.id)).toBe(true);
    expect(pendingPermissions()).toMatchObject([{ taskId: plain.id, toolName: "Bash", detail: "pnpm run test", cwd: REPO }]);
    answerPermission(pendingPermissions()[0].id, true);
    await running;
    expect(pipeline.running().size).toBe(0);
    expect(f.calls[1]).toMatchObject({ interactive: true, root: REPO });
    expect(status(plain.id)).toBe("done");
    expect(f.host.logs(ROOT).logs()[plain.id]).toMatchObject({ status: "done" });
    expect(f.host.logs(ROOT).logs()[plain.id].execution).toBeUndefined();
  });
});
