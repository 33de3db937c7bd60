// The CLI agent runner in the desktop application under Xvfb: a stand-in claude
// (web/e2e/fixtures/agent-cli.py, installed as `claude` in the application's home) prints 100,000
// stream-json assistant lines and a result on its pseudo-terminal; in the same page, alternating:
// - ours: `runCliAgent` over that run, each line parsed and mapped to an event for a counting
//   `onEvent`, from the call to its result;
// - the peer: a bare "agent://line" listener counting the same stand-in's lines, from subscribing
//   and `agent_run` to the run's "agent://exit".
// Both sides see every line through the same channel; the figure is what the runner adds.
// Target: ours at most 1.3 × the peer. Each run checks the count of events and of lines.
// Driven by WebDriver. Results: bench/results/cli-runner.txt.
//   bench/cli_runner_bench.sh [runs] [lines]   (default 5 runs of 100000 lines; needs the build's application)
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { startDesktop, inPage } from "./lib/desktop.mjs";
import { bundleForPage, pairs, pairsLine, recordRatio, report, web } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 5);
const LINES = Number(process.argv[3] ?? 100_000);
const TARGET = 1.3;

const ours = (session, root) => async () => {
  const got = await inPage(
    session,
    `const [root, n] = input;
     let count = 0;
     const t = performance.now();
     const result = await window.CliRunnerBench.runCliAgent({ provider: "claude-cli", root, prompt: "flood " + n, onEvent: () => { count++; } });
     return { ms: performance.now() - t, count, result };`,
    [root, LINES],
  );
  if (got.count !== LINES || got.result.errored) throw new Error(`runCliAgent: ${got.count} events of ${LINES}, ${JSON.stringify(got.result)}`);
  return got;
};

const peer = (session, root) => async () => {
  const got = await inPage(
    session,
    `const [root, n] = input;
     const shell = window.__ORVANE__;
     const runId = crypto.randomUUID();
     let count = 0;
     let exited;
     const ended = new Promise((r) => (exited = r));
     const t = performance.now();
     const offLine = await shell.listen("agent://line", (p) => { if (p && p.runId === runId) count++; });
     const offExit = await shell.listen("agent://exit", (p) => { if (p && p.runId === runId) exited(p.code); });
     await shell.invoke("agent_run", { runId, provider: "claude", root, prompt: "flood " + n, model: null, sessionId: null, bypassPermissions: null, readOnly: null });
     const code = await ended;
     const ms = performance.now() - t;
     await offLine();
     await offExit();
     return { ms, count, code };`,
    [root, LINES],
  );
  // the assistant lines and the result
  if (got.count !== LINES + 1 || got.code !== 0) throw new Error(`bare listener: ${got.count} lines of ${LINES + 1}, code ${got.code}`);
  return got;
};

async function main() {
  const { lines, say } = report();
  const home = mkdtempSync(join(tmpdir(), "orvane-bench-cli-home-"));
  const bin = join(home, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(bin, "claude"));
  chmodSync(join(bin, "claude"), 0o755);
  const code = await bundleForPage("e2e/harness/cli-agent.ts", "CliRunnerBench");
  let desktop;
  try {
    desktop = await startDesktop("cli", "# Runs\n", { HOME: home });
    const { session, folder } = desktop;
    await session.execute(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [code]);
    const r = await pairs(RUNS, ours(session, folder), peer(session, folder));
    recordRatio(`runCliAgent over ${LINES} stream-json lines ÷ a bare agent://line listener counting them`, r, TARGET);
    say(`CLI agent runner in the desktop application (${new Date().toISOString()}, ${cpus().length} cores)`);
    say(`  ${LINES} stream-json assistant lines and a result from a stand-in claude on a pseudo-terminal`);
    say(`  ${pairsLine("runCliAgent with a counting onEvent", r, "bare listener")}`);
    say(`  target at most ${TARGET} ×: ${r.ratio <= TARGET ? "yes" : "NO"}`);
  } finally {
    await desktop?.close();
    rmSync(home, { recursive: true, force: true });
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "cli-runner.txt"), lines.join("\n") + "\n");
}

await main();
