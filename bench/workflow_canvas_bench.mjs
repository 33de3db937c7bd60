// The workflow editor's canvas: one box of a 60-step, 80-connection workflow dragged by 60
// pointer moves, against a bare SVG of the same boxes and lines moved by the same events, in the
// same page. Per move: the time from the event to the end of the frame that shows it ("frame
// time", the target: ≤ 2×), and to the change being in the document with its layout done
// ("work"). Interleaved pairs, each in a fresh page, sides in turns.
// Results: bench/results/workflow-canvas.txt.
//   cd web && node ../bench/workflow_canvas_bench.mjs [runs=7] [moves=60]
import {
  bundleHarness,
  launchChromium,
  loadLine,
  median,
  pairs,
  pairsLine,
  recordRatio,
  report,
  serveBlankPage,
  writeResults,
} from "./lib/pages.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const MOVES = Number(process.argv[3] ?? 60);

async function round(browser, base, script) {
  const page = await browser.newPage({
    viewport: { width: 1400, height: 900 },
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("crash", () => errors.push("the page crashed"));
  await page.goto(base + "/");
  await page.addScriptTag({
    content: `crypto.randomUUID ??= () => "00000000-0000-4000-8000-" + String(Math.random()).slice(2, 14).padEnd(12, "0");`,
  });
  await page.addScriptTag({ content: script });
  const out = await page.evaluate(async (moves) => {
    const h = window.WorkflowCanvasHarness;
    const bare = await h.bare(moves);
    const editor = await h.component(moves);
    return { editor, bare };
  }, MOVES);
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  if (out.editor.frame.length !== MOVES || out.bare.frame.length !== MOVES)
    throw new Error("a side missed moves");
  return out;
}

async function main() {
  const { lines, say } = report();
  const script = await bundleHarness(
    "e2e/harness/workflow-canvas.ts",
    "WorkflowCanvasHarness",
  );
  const blank = await serveBlankPage();
  const browser = await launchChromium();
  try {
    // one page a round holds both sides; each pair's sides come from the same page
    const rounds = [];
    await round(browser, blank.origin, script); // warm-up
    for (let i = 0; i < RUNS; i++)
      rounds.push(await round(browser, blank.origin, script));
    let k = 0;
    const frame = await pairs(
      RUNS,
      () => median(rounds[k].editor.frame),
      () => median(rounds[k++].bare.frame),
      { warmup: 0 },
    );
    k = 0;
    const work = await pairs(
      RUNS,
      () => median(rounds[k].editor.work),
      () => median(rounds[k++].bare.work),
      { warmup: 0 },
    );
    recordRatio(
      `workflow canvas, one box of 60 steps and 80 connections dragged: frame time per pointer move, editor ÷ bare SVG`,
      frame,
      2,
    );
    say(
      `workflow canvas, one box of a 60-step, 80-connection workflow dragged by ${MOVES} pointer moves (median per move of each run):`,
    );
    say(
      `  ${pairsLine("frame time per move", frame, "bare SVG")} (target 2 or less: ${frame.ratio <= 2 ? "yes" : "NO"})`,
    );
    say(
      `  ${pairsLine("event to change laid out", work, "bare SVG")} (no target; the editor's render against a direct attribute write)`,
    );
    say(`  ${loadLine()}`);
  } finally {
    await browser.close();
    blank.close();
  }
  writeResults("workflow-canvas.txt", lines);
}

await main();
