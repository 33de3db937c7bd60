// The hub's background task run in the desktop application under Xvfb: a stand-in claude
// (web/e2e/fixtures/task-claude.py, installed as `claude` in the application's home) answers the
// plan and then prints 100,000 stream-json assistant lines and a result; in the same page,
// alternating:
// - ours: a workspace task run through the provided task runner, from `run` to its end: the plan
//   call, the run log (each event appended, the last 500 kept), the activity and AI run logs;
// - the peer: `runCliAgent` on the same stand-in's flood with a no-op `onEvent`.
// Target: ours at most 1.2 × the peer. Each run checks that the task is done and that its log kept
// 500 events; the page's heap (where the web view reports one) is read after each run.
// Driven by WebDriver. Results: bench/results/task-run.txt.
//   bench/task_run_bench.sh [runs] [lines]   (default 5 runs of 100000 lines; needs the build's application)
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { startDesktop, inPage } from "./lib/desktop.mjs";
import {
  bundleForPage,
  pairs,
  pairsLine,
  recordRatio,
  report,
  web,
} from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 5);
const LINES = Number(process.argv[3] ?? 100_000);
const TARGET = 1.2;
const heaps = [];

const ours = (session, root) => async () => {
  const got = await inPage(
    session,
    `const [root, n] = input;
     const H = window.TaskRuns;
     const task = H.addTask(root, { title: "flood " + n, detail: "메모 정리" });
     const t = performance.now();
     await H.taskRunner().run(root, task);
     const ms = performance.now() - t;
     const log = H.taskRunLogHolder(root).logs()[task.id];
     const status = H.readTasks(root).find((x) => x.id === task.id).status;
     return { ms, status, events: log.events.length, logStatus: log.status, heap: performance.memory ? performance.memory.usedJSHeapSize : null };`,
    [root, LINES],
  );
  if (got.status !== "done" || got.logStatus !== "done" || got.events !== 500)
    throw new Error(`task run: ${JSON.stringify(got)}`);
  heaps.push(got.heap);
  return got;
};

const peer = (session, root) => async () => {
  const got = await inPage(
    session,
    `const [root, n] = input;
     const t = performance.now();
     const result = await window.TaskRuns.runCliAgent({ provider: "claude-cli", root, prompt: "flood " + n, onEvent: () => {} });
     return { ms: performance.now() - t, result };`,
    [root, LINES],
  );
  if (got.result.errored)
    throw new Error(`runCliAgent: ${JSON.stringify(got.result)}`);
  return got;
};

async function main() {
  const { lines, say } = report();
  const home = mkdtempSync(join(tmpdir(), "orvane-bench-task-home-"));
  const bin = join(home, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  copyFileSync(
    join(web, "e2e", "fixtures", "task-claude.py"),
    join(bin, "claude"),
  );
  chmodSync(join(bin, "claude"), 0o755);
  const code = await bundleForPage("e2e/harness/task-runs.ts", "TaskRuns");
  let desktop;
  try {
    desktop = await startDesktop("task", "# Runs\n", { HOME: home });
    const { session, folder } = desktop;
    await session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    await inPage(
      session,
      `const [root] = input; const H = window.TaskRuns;
       H.writeAiSettings(root, { ...H.defaultAiSettings(), selectedId: "cli", profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" }] });
       return true;`,
      [folder],
    );
    const r = await pairs(RUNS, ours(session, folder), peer(session, folder));
    recordRatio(
      `a task run over ${LINES} stream-json lines ÷ runCliAgent with a no-op listener`,
      r,
      TARGET,
    );
    say(
      `Background task run in the desktop application (${new Date().toISOString()}, ${cpus().length} cores)`,
    );
    say(
      `  ${LINES} stream-json assistant lines and a result from a stand-in claude on a pseudo-terminal, after its plan`,
    );
    say(
      `  ${pairsLine("task run (plan, run log, records)", r, "runCliAgent, no-op onEvent")}`,
    );
    say(`  target at most ${TARGET} ×: ${r.ratio <= TARGET ? "yes" : "NO"}`);
    say(
      `  run log events kept per run: 500; page heap after each run: ${heaps.every((h) => h == null) ? "not reported by this web view" : heaps.map((h) => `${(h / 1_048_576).toFixed(1)} MiB`).join(", ")}`,
    );
  } finally {
    await desktop?.close();
    rmSync(home, { recursive: true, force: true });
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "task-run.txt"), lines.join("\n") + "\n");
}

await main();
