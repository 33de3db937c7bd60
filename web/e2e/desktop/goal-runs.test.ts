// A goal carried out by the master agent in the real application under Xvfb, with a stand-in
// claude on a real pseudo-terminal: once the team has an accepted member and a claude profile is
// chosen, the application's own goal loop plans the goal into two tasks (orders 1 and 2), runs
// them one after the other, writes the summary note "목표 요약/<title>.md", verifies the goal and
// marks it done; every planning, summary and verification run is read-only. After a restart a
// "doing" task of a finished run is back in "todo" (its log says why); one of a goal with no run
// stays "doing"; a run whose one task waits for its pull request's merge is not retried, and once
// gh reports the merge the task completes and the goal is finalised.
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { openFolder } from "./steps";
import { inPage, until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const base = mkdtempSync(join(tmpdir(), "orvane-desktop-goals-"));
const home = join(base, "home");
const root = join(base, "ws");

const claude = join(home, ".local", "bin", "claude");
mkdirSync(dirname(claude), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "goal-claude.py"), claude);
chmodSync(claude, 0o755);
mkdirSync(root, { recursive: true });
writeFileSync(join(root, "Note.md"), "# Note\n");
// a project whose origin names the GitHub host, and a stand-in gh keeping its requests in gh.json
const app = join(base, "app");
const origin = join(base, "github.com", "o", "app.git");
mkdirSync(join(base, "bin"), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "fake-gh.py"), join(base, "bin", "gh"));
chmodSync(join(base, "bin", "gh"), 0o755);
mkdirSync(origin, { recursive: true });
execFileSync("git", ["init", "-q", "--bare", "-b", "main", origin]);
mkdirSync(app);
const git = (...args: string[]) => execFileSync("git", ["-C", app, ...args], { encoding: "utf8" });
git("init", "-q", "-b", "main");
git("config", "user.email", "goals@orvane.test");
git("config", "user.name", "Goal Test");
writeFileSync(join(app, "README.md"), "app\n");
git("add", ".");
git("commit", "-q", "-m", "init");
git("remote", "add", "origin", origin);
git("push", "-q", "-u", "origin", "main");
const ghFile = join(base, "gh.json");

const runs = () =>
  existsSync(join(home, "runs.jsonl"))
    ? readFileSync(join(home, "runs.jsonl"), "utf8")
        .trim()
        .split("\n")
        .map((l) => JSON.parse(l) as { argv: string[]; prompt: string })
    : [];

describe("a goal carried out on the desktop", () => {
  const desk = useApp({ HOME: home, PATH: `${join(base, "bin")}:${process.env.PATH}` });
  afterAll(() => rmSync(base, { recursive: true, force: true }));
  const page = <T>(body: string) => inPage<T>(desk.session, `const H = window.GoalRuns; const root = ${JSON.stringify(root)}; ${body}`);

  beforeAll(async () => {
    await openFolder(desk.session, root, { shows: ".orv-statusbar" });
    const code = await bundle("e2e/harness/goal-runs.ts", "GoalRuns");
    await desk.session.execute(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [code]);
  });

  it("plans two tasks, runs them in order, writes the summary note and ends done", async () => {
    const goalId = await page<string>(
      `H.writeAiSettings(root, { ...H.defaultAiSettings(), selectedId: "cli", profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" }] });
       H.addMember(root, "Mina", "writer");
       return H.addGoal(root, "안내서");`,
    );
    const goal = await until(
      () => page<{ status: string }>(`return H.readGoals(root).find((g) => g.id === ${JSON.stringify(goalId)});`),
      (g) => g?.status === "done",
      90_000,
    );
    expect(goal.status).toBe("done");
    const tasks = await page<Array<{ title: string; status: string; order: number }>>(`return H.readTasks(root).map((t) => ({ title: t.title, status: t.status, order: t.order }));`);
    expect(tasks.sort((a, b) => a.order - b.order)).toEqual([
      { title: "자료 조사", status: "done", order: 1 },
      { title: "초안 쓰기", status: "done", order: 2 },
    ]);
    expect(readFileSync(join(root, "목표 요약", "안내서.md"), "utf8")).toContain("## 안내서 — 종합 요약");
    const run = await page<{ status: string; completed: string[]; finalizedAt?: number }>(`return H.readOrchestrationRuns(root)[0];`);
    expect(run).toMatchObject({ status: "done" });
    expect(run.completed).toHaveLength(2);
    expect(run.finalizedAt).toBeTypeOf("number");
    // the two tasks ran one after the other: the first task's run came before the second's
    const order = runs().map((r) => r.prompt);
    const first = order.findIndex((p) => p.includes("자료 조사") && !p.includes('"steps"') && !p.includes('"questions"'));
    const second = order.findIndex((p) => p.includes("초안 쓰기") && !p.includes('"steps"') && !p.includes('"questions"') && !p.includes("태스크 목록"));
    expect(first).toBeGreaterThanOrEqual(0);
    expect(second).toBeGreaterThan(first);
    // the master's own runs (plan, summary, verification) were read-only
    const master = runs().filter((r) => r.prompt.includes('"questions"') || r.prompt.includes("종합 요약"));
    expect(master.length).toBeGreaterThanOrEqual(3);
    for (const r of master) expect(r.argv.join(" ")).toContain("--permission-mode plan");
  });

  it("puts a doing task of a finished run back in todo after a restart, and keeps one of a goal with no run", async () => {
    const other = join(base, "ws2");
    mkdirSync(other, { recursive: true });
    writeFileSync(join(other, "Note.md"), "# Note\n");
    const at = "2026-01-01T00:00:00.000Z";
    const goal = (id: string, title: string) => ({ id, title, detail: "", status: "active", createdAt: at, updatedAt: 1 });
    const task = (id: string, goalId: string) => ({ id, title: `태스크 ${id}`, detail: "", status: "doing", tags: [], goalId, createdAt: at, updatedAt: 1 });
    await openFolder(desk.session, other, {
      shows: ".orv-statusbar",
      storage: {
        [`orvane:workspace-goals:${other}`]: JSON.stringify([goal("g-finished", "끝난 실행"), goal("g-none", "실행 없음")]),
        [`orvane:workspace-tasks:${other}`]: JSON.stringify([task("t-finished", "g-finished"), task("t-none", "g-none")]),
        [`orvane:orchestration-runs:${other}`]: JSON.stringify([
          { threadId: "g-finished", goalId: "g-finished", status: "done", queue: [], inFlight: [], completed: [], failed: [], startedAt: 1, updatedAt: 2, attempt: 0, finalizedAt: 2 },
        ]),
        [`orvane:task-run-logs:${other}`]: JSON.stringify({ "t-finished": { taskId: "t-finished", taskTitle: "태스크 t-finished", status: "running", startedAt: 1, events: [] } }),
      },
    });
    const read = () =>
      desk.session.execute<{ tasks: Array<{ id: string; status: string }>; log: { status: string; events: Array<{ text: string }> } }>(
        `const root = arguments[0];
         return { tasks: JSON.parse(localStorage.getItem("orvane:workspace-tasks:" + root)).map((t) => ({ id: t.id, status: t.status })),
                  log: JSON.parse(localStorage.getItem("orvane:task-run-logs:" + root))["t-finished"] };`,
        [other],
      );
    const got = await until(read, (v) => v.tasks.some((t) => t.id === "t-finished" && t.status === "todo"), 15_000);
    expect(got.tasks).toEqual(
      expect.arrayContaining([
        { id: "t-finished", status: "todo" },
        { id: "t-none", status: "doing" },
      ]),
    );
    expect(got.log.status).toBe("failed");
    expect(got.log.events.at(-1)?.text).toBe("Interrupted by an app restart — reset to 할 일.");
  });

  it("leaves a run waiting for its merge alone on restart, and finalises the goal once the merge is reported", async () => {
    const ws = join(base, "ws3");
    mkdirSync(ws, { recursive: true });
    writeFileSync(join(ws, "Note.md"), "# Note\n");
    writeFileSync(ghFile, JSON.stringify({ calls: [], prs: [{ number: 1, title: "코드 작업", body: "", head: "feat/code-task-x", state: "OPEN" }] }));
    const at = "2026-01-01T00:00:00.000Z";
    const profile = { selectedId: "cli", profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" }] };
    const storage = {
      [`orvane:workspace-goals:${ws}`]: JSON.stringify([{ id: "g-pr", title: "PR 목표", detail: "", status: "active", createdAt: at, updatedAt: 1 }]),
      [`orvane:workspace-tasks:${ws}`]: JSON.stringify([{ id: "t-pr", title: "코드 작업", detail: "", status: "doing", tags: [], goalId: "g-pr", createdAt: at, updatedAt: 1 }]),
      [`orvane:orchestration-runs:${ws}`]: JSON.stringify([
        { threadId: "g-pr", goalId: "g-pr", status: "running", queue: [], inFlight: ["t-pr"], completed: [], failed: [], startedAt: 1, updatedAt: 2, attempt: 0 },
      ]),
      [`orvane:task-run-logs:${ws}`]: JSON.stringify({
        "t-pr": {
          taskId: "t-pr",
          taskTitle: "코드 작업",
          status: "done",
          startedAt: 1,
          events: [],
          execution: { phase: "merge-ready", repoRoot: app, worktreePath: join(base, "gone-worktree"), branch: "feat/code-task-x", prNumber: 1, prUrl: "https://github.com/o/app/pull/1", updatedAt: 1 },
        },
      }),
    };
    const before = runs().length;
    await openFolder(desk.session, ws, { shows: ".orv-statusbar", storage });
    await desk.session.execute(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [
      await bundle("e2e/harness/goal-runs.ts", "GoalRuns"),
    ]);
    await inPage(desk.session, `window.GoalRuns.writeAiSettings(${JSON.stringify(ws)}, { ...window.GoalRuns.defaultAiSettings(), ...${JSON.stringify(profile)} }); return true;`);
    const state = () =>
      desk.session.execute<{ run: { status: string; attempt: number; inFlight: string[]; completed: string[]; finalizedAt?: number }; goal: string; task: string }>(
        `const root = arguments[0];
         const get = (k) => JSON.parse(localStorage.getItem(k + root));
         return { run: get("orvane:orchestration-runs:")[0], goal: get("orvane:workspace-goals:")[0].status, task: get("orvane:workspace-tasks:")[0].status };`,
        [ws],
      );
    // the watcher has asked gh at the start; the request is still open
    await until(() => (JSON.parse(readFileSync(ghFile, "utf8")) as { calls: unknown[] }).calls.length, (n) => n > 0, 15_000);
    await new Promise((r) => setTimeout(r, 3_000));
    expect(await state()).toMatchObject({ run: { status: "running", attempt: 0, inFlight: ["t-pr"] }, task: "doing" });
    expect(runs().length).toBe(before); // nothing ran again

    const gh = JSON.parse(readFileSync(ghFile, "utf8"));
    gh.prs[0].state = "MERGED";
    writeFileSync(ghFile, JSON.stringify(gh));
    await openFolder(desk.session, ws, { shows: ".orv-statusbar" });
    const done = await until(state, (v) => v.goal === "done", 30_000);
    expect(done).toMatchObject({ run: { status: "done", completed: ["t-pr"], attempt: 0 }, task: "done", goal: "done" });
    expect(done.run.finalizedAt).toBeTypeOf("number");
    expect(readFileSync(join(ws, "목표 요약", "PR 목표.md"), "utf8")).toContain("종합 요약");
  });
});
