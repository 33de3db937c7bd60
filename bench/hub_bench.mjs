// The agent hub's Tasks board on 800 tasks: a click on the rail's "agents" button to the board's
// cards painted, against a bare React list of the same 800 rows opened by a button in the same
// page kind. Interleaved pairs, each side in a fresh page; target ≤ 2×.
// Results: bench/results/hub.txt.
//   cd web && node ../bench/hub_bench.mjs [runs=7] [tasks=800]
import { bundleHarness, launchChromium, loadLine, pairs, pairsLine, recordRatio, report, serveBlankPage, writeResults } from "./lib/pages.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const N = Number(process.argv[3] ?? 800);

async function once(browser, base, script, which) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.addScriptTag({ content: script });
  const out = await page.evaluate(
    async ({ which, n }) => {
      const h = window.AgentHubHarness;
      await h.mount(which, n);
      const r = await h.click();
      h.close();
      return r;
    },
    { which, n: N },
  );
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  // the board draws the first cards of each column and the rest as they scroll into view
  if (which === "bare" ? out.rows !== N : out.rows === 0) throw new Error(`${which} painted ${out.rows} rows of ${N}`);
  return out;
}

async function main() {
  const { lines, say } = report();
  const script = await bundleHarness("e2e/harness/agent-hub.ts", "AgentHubHarness");
  const blank = await serveBlankPage();
  const browser = await launchChromium();
  try {
    const result = await pairs(
      RUNS,
      () => once(browser, blank.origin, script, "hub"),
      () => once(browser, blank.origin, script, "bare"),
    );
    recordRatio(`agent hub, Tasks board of ${N} tasks, rail click to painted: hub ÷ bare React list`, result, 2);
    say(
      `agent hub, Tasks board of ${N.toLocaleString("en")} tasks, rail click to painted cards (the board drew ${result.lastOurs.rows}, the rest on scrolling; bare: all ${N} rows in a plain React list):`,
    );
    say(`  ${pairsLine("rail click to painted", result, "bare list")} (target 2 or less: ${result.ratio <= 2 ? "yes" : "NO"})`);
    say(`  ${loadLine()}`);
  } finally {
    await browser.close();
    blank.close();
  }
  writeResults("hub.txt", lines);
}

await main();
