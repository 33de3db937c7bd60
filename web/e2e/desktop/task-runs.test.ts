// The hub's background task runs in the real application under Xvfb: real git in temporary
// folders (a bare origin whose path names the GitHub host), a stand-in gh keeping its requests in
// a JSON file, and a stand-in claude over the agent runner. A goal's code task in a linked pnpm
// project runs on its own branch in the sibling worktree, is committed, requested and approved;
// once the request is merged the worktree goes and the task is done. In "ask" mode the agent's
// tool request waits in the status bar's permission chip until it is allowed. A request closed
// unmerged sends its task back to todo; three reviews with findings leave it doing; a skill
// enabled in the project does not stop its worktree.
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
const base = mkdtempSync(join(tmpdir(), "orvane-desktop-tasks-"));
const home = join(base, "home");
const root = join(base, "ws");
const app = join(base, "app");
const origin = join(base, "github.com", "o", "app.git");

function install(from: string, to: string) {
  mkdirSync(dirname(to), { recursive: true });
  copyFileSync(join(web, "e2e", "fixtures", from), to);
  chmodSync(to, 0o755);
}

function setUp() {
  install("task-claude.py", join(home, ".local", "bin", "claude"));
  install("fake-gh.py", join(base, "bin", "gh"));
  mkdirSync(root, { recursive: true });
  writeFileSync(join(root, "Note.md"), "# Note\n");
  mkdirSync(origin, { recursive: true });
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", origin]);
  mkdirSync(app);
  const git = (...args: string[]) => execFileSync("git", ["-C", app, ...args], { encoding: "utf8" });
  git("init", "-q", "-b", "main");
  git("config", "user.email", "tasks@orvane.test");
  git("config", "user.name", "Task Test");
  writeFileSync(join(app, "package.json"), JSON.stringify({ name: "app", scripts: { build: "tsc", test: "vitest run", dev: "next" } }, null, 2));
  writeFileSync(join(app, "pnpm-lock.yaml"), "lockfileVersion: '9.0'\n");
  writeFileSync(join(app, ".gitignore"), ".orvane/\n");
  mkdirSync(join(app, "src"));
  writeFileSync(join(app, "src", "login.ts"), "export const sessionTimeoutMs = 0;\n");
  git("add", ".");
  git("commit", "-q", "-m", "init");
  git("remote", "add", "origin", origin);
  git("push", "-q", "-u", "origin", "main");
}
setUp();

const runs = () =>
  existsSync(join(home, "runs.jsonl"))
    ? readFileSync(join(home, "runs.jsonl"), "utf8")
        .trim()
        .split("\n")
        .map((l) => JSON.parse(l) as { argv: string[]; cwd: string; prompt: string })
    : [];
const ghFile = join(base, "gh.json");
const gh = () =>
  JSON.parse(readFileSync(ghFile, "utf8")) as {
    calls: Array<{ argv: string[] }>;
    prs: Array<{ number: number; title: string; body: string; head: string; state: string }>;
  };
const markPr = (state: string) => {
  const data = gh();
  data.prs[0].state = state;
  writeFileSync(ghFile, JSON.stringify(data));
};

describe("background task runs on the desktop", () => {
  const desk = useApp({ HOME: home, PATH: `${join(base, "bin")}:${process.env.PATH}` });
  afterAll(() => rmSync(base, { recursive: true, force: true }));
  const page = <T>(body: string) => inPage<T>(desk.session, `const H = window.TaskRuns; const root = ${JSON.stringify(root)}; ${body}`);

  beforeAll(async () => {
    await openFolder(desk.session, root, { shows: ".orv-statusbar" });
    const code = await bundle("e2e/harness/task-runs.ts", "TaskRuns");
    await desk.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    await page(`H.addFolder(${JSON.stringify(app)}, "app"); return true;`);
  });

  const profile = (mode: string) =>
    `H.writeAiSettings(root, { ...H.defaultAiSettings(), selectedId: "cli", profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "${mode}" }] });`;

  it("runs a goal's code task on its worktree to an approved request, and completes it once merged", async () => {
    const got = await page<{
      id: string;
      log: { status: string; execution: Record<string, unknown>; events: Array<{ text: string }> };
      status: string;
    }>(
      `${profile("full-auto")}
       const goalId = H.addGoal(root, "로그인 안정화");
       const task = H.addTask(root, { title: "로그인 버그 수정", goalId });
       await H.taskRunner().run(root, task);
       return { id: task.id, log: H.taskRunLogHolder(root).logs()[task.id], status: H.readTasks(root).find((t) => t.id === task.id).status };`,
    );
    const short = got.id
      .toLowerCase()
      .replace(/[^a-z0-9]/g, "")
      .slice(0, 10);
    const worktree = join(base, `.app-orvane-${short}`);
    expect(got.log.execution).toMatchObject({
      phase: "merge-ready",
      branch: `feat/code-task-${short}`,
      worktreePath: worktree,
      prNumber: 1,
      repoRoot: app,
    });
    expect(got.log.status).toBe("done");
    expect(got.status).toBe("doing");

    const [plan, work, review] = runs();
    expect(plan.argv).toEqual(expect.arrayContaining(["--permission-mode", "plan"]));
    expect(review.argv).toEqual(expect.arrayContaining(["--permission-mode", "plan"]));
    expect(work.argv).toContain("--dangerously-skip-permissions");
    expect(work.cwd).toBe(worktree);
    expect(review.cwd).toBe(worktree);
    expect(work.prompt).toContain("pnpm run build");
    expect(work.prompt).toContain("pnpm run test");

    const log = execFileSync("git", ["-C", worktree, "log", "-1", "--pretty=%s"], { encoding: "utf8" }).trim();
    expect(log).toBe("feat(agent): 로그인 버그 수정");
    expect(execFileSync("git", ["-C", origin, "branch", "--list", `feat/code-task-${short}`], { encoding: "utf8" })).toContain(short);
    expect(gh().prs).toMatchObject([{ number: 1, title: "로그인 버그 수정", head: `feat/code-task-${short}` }]);
    expect(gh().prs[0].body).toContain("- 프로젝트 검증 명령 실행 감지");

    markPr("MERGED");
    const after = await page<{ phase: string; status: string; logStatus: string }>(
      `await H.taskPipeline.watch(root);
       const log = H.taskRunLogHolder(root).logs()[${JSON.stringify(got.id)}];
       return { phase: log.execution.phase, logStatus: log.status, status: H.readTasks(root).find((t) => t.id === ${JSON.stringify(got.id)}).status };`,
    );
    expect(after).toEqual({ phase: "complete", logStatus: "done", status: "done" });
    expect(existsSync(worktree)).toBe(false);
  });

  it("sends a task whose request was closed back to todo, and leaves it doing after three reviews with findings", async () => {
    const runTask = (id?: string) =>
      page<{ id: string; status: string; execution: Record<string, unknown> }>(
        `${profile("full-auto")}
         let task = ${id ? `H.readTasks(root).find((t) => t.id === ${JSON.stringify(id)})` : `H.addTask(root, { title: "결제 버그 수정", goalId: H.addGoal(root, "결제 안정화") })`};
         await H.taskRunner().run(root, task);
         const log = H.taskRunLogHolder(root).logs()[task.id];
         return { id: task.id, status: H.readTasks(root).find((t) => t.id === task.id).status, execution: log.execution };`,
      );
    // an enabled skill writes its SKILL.md into the project, which stays clean for the dirty check
    await page(`H.addSkill(root, { name: "login-debug", body: "세션 로그부터 보세요.", enabled: true }); await H.skillSyncsSettled(); return true;`);
    expect(execFileSync("find", [join(app, ".claude", "skills"), "-name", "SKILL.md"], { encoding: "utf8" })).toContain("SKILL.md");
    const first = await runTask();
    expect(first.execution).toMatchObject({ phase: "merge-ready", prNumber: 2 });
    expect(first.execution.worktreePath).toBe(
      join(
        base,
        `.app-orvane-${first.id
          .toLowerCase()
          .replace(/[^a-z0-9]/g, "")
          .slice(0, 10)}`,
      ),
    );
    const data = gh();
    data.prs[1].state = "CLOSED";
    writeFileSync(ghFile, JSON.stringify(data));
    const closed = await page<{ status: string; phase: string; error: string }>(
      `await H.taskPipeline.watch(root);
       const log = H.taskRunLogHolder(root).logs()[${JSON.stringify(first.id)}];
       return { phase: log.execution.phase, error: log.execution.error, status: H.readTasks(root).find((t) => t.id === ${JSON.stringify(first.id)}).status };`,
    );
    expect(closed).toEqual({ phase: "failed", error: "PR #2이 merge 없이 닫혔습니다.", status: "todo" });

    writeFileSync(
      join(home, "review.json"),
      JSON.stringify({ approved: false, summary: "검증이 부족합니다.", findings: ["만료 경계값 테스트 누락"] }),
    );
    const seen: Array<[string, unknown, unknown]> = [];
    for (let i = 0; i < 3; i++) {
      const got = await runTask(first.id);
      seen.push([got.status, got.execution.phase, got.execution.reviewAttempts]);
    }
    expect(seen).toEqual([
      ["todo", "changes-requested", 1],
      ["todo", "changes-requested", 2],
      ["doing", "changes-requested", 3],
    ]);
    // a new request after the closed one, pushed to on the later runs; the feedback reaches the agent
    expect(gh().prs.map((p) => [p.number, p.state])).toEqual([
      [1, "MERGED"],
      [2, "CLOSED"],
      [3, "OPEN"],
    ]);
    const works = runs().filter((r) => r.argv.includes("--dangerously-skip-permissions"));
    expect(works.at(-1)!.prompt).toContain("## Master review 수정 요청\n\n검증이 부족합니다.\n- 만료 경계값 테스트 누락");
    expect(works.at(-1)!.argv).toEqual(expect.arrayContaining(["--resume", "sess-task"]));
    rmSync(join(home, "review.json"));
  });

  it("runs a task from its card in the agent hub", async () => {
    const id = await page<string>(`${profile("full-auto")} return H.addTask(root, { title: "회의 메모 정리" }).id;`);
    const js = <T>(script: string, args: unknown[] = []) => desk.session.execute<T>(script, args);
    // getting started put off, the rail offers the hub
    await js(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Do this later")?.click(); return true;`);
    const element = async (selector: string) => (await until(() => desk.session.find(selector).catch(() => null), (v) => v != null))!;
    await desk.session.click(await element('[data-rail="agents"]'));
    await desk.session.click(await element('.orv-hub__navitem[data-section="task"]'));
    const pressed = await until(
      () =>
        js<boolean>(
          `const card = [...document.querySelectorAll(".orv-hub__task")].find((c) => c.textContent.includes(arguments[0]));
           const b = card && [...card.querySelectorAll("button")].find((b) => b.textContent.trim() === "Run in background");
           if (!b || b.disabled) return false; b.click(); return true;`,
          ["회의 메모 정리"],
        ),
      (v) => v,
    );
    expect(pressed).toBe(true);
    const status = await until(
      () => page<string>(`return H.readTasks(root).find((t) => t.id === ${JSON.stringify(id)}).status;`),
      (v) => v === "done",
      30_000,
    );
    expect(status).toBe("done");
    // an ordinary task: planned read-only, then run in the workspace folder
    const [plan, work] = runs().slice(-2);
    expect(plan.argv).toEqual(expect.arrayContaining(["--permission-mode", "plan"]));
    expect(work.cwd).toBe(root);
    await desk.session.click(await desk.session.find('.orv-hub__navitem[data-section="log"]'));
    const logged = await until(
      () => js<string>(`return document.querySelector(".orv-hub")?.textContent ?? "";`),
      (t) => t.includes("회의 메모 정리"),
    );
    expect(logged).toContain("회의 메모 정리");
    await js(`document.querySelector('[data-rail="agents"]').click(); return true;`);
  });

  it("asks through the status bar's permission chip in ask mode, and finishes once allowed", async () => {
    await page(
      `${profile("ask")}
       const task = H.addTask(root, { title: "로그인 버그 수정 메모" });
       window.__askRun = H.taskRunner().run(root, task).then(() => H.readTasks(root).find((t) => t.id === task.id).status);
       return true;`,
    );
    const chips = await until(
      () => desk.session.execute<number>(`return document.querySelectorAll(".orv-taskperm__chip").length;`),
      (n) => n === 1,
    );
    expect(chips).toBe(1);
    await desk.session.execute(`document.querySelector(".orv-taskperm__chip").click(); return true;`);
    const shown = await until(
      () => desk.session.execute<string>(`return document.querySelector(".orv-taskperm")?.textContent ?? "";`),
      (t) => t.includes("pnpm run test"),
    );
    expect(shown).toContain("Bash");
    await desk.session.execute(`document.querySelector(".orv-taskperm__allow").click(); return true;`);
    const status = await page<string>(`return await window.__askRun;`);
    expect(status).toBe("done");
    const last = runs().at(-1)!;
    expect(last.argv).toEqual(expect.arrayContaining(["--input-format", "stream-json", "--permission-prompt-tool", "stdio"]));
    expect(await desk.session.execute<number>(`return document.querySelectorAll(".orv-taskperm__chip").length;`)).toBe(0);
  });
});
