// The graph view's canvas against a bare force-graph page: 20,000 nodes and 50,000 links, the same
// data in the same headless Chromium, each timed from the data given to the first frame that
// shows ink on the canvas; measured in turns, in fresh pages. Target: ratio 1.2 or less.
// Both run on the same blank page, so no export is needed. Results: bench/results/graph-canvas.txt.
//   cd web && node ../bench/graph_canvas_bench.mjs [runs]   (default 7)
import { bundleForPage, launchChromium, loadLine, median, pairRatio, recordFigure, report, serveBlankPage, writeResults } from "./lib/pages.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const NODES = 20_000;
const LINKS = 50_000;

async function once(browser, base, script, which) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.addScriptTag({ content: script });
  const ms = await page.evaluate(
    async ({ which, nodes, links }) => {
      const h = window.GraphCanvasHarness;
      const graph = h.synthetic(nodes, links);
      return which === "component" ? h.component(graph) : h.bare(graph);
    },
    { which, nodes: NODES, links: LINKS },
  );
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  return ms;
}

async function main() {
  const { lines, say } = report();
  const script = await bundleForPage("e2e/harness/graph-canvas.ts", "GraphCanvasHarness", { styles: true });
  const blank = await serveBlankPage();
  const base = blank.origin;
  const browser = await launchChromium();
  try {
    await once(browser, base, script, "bare"); // warm-up
    await once(browser, base, script, "component");
    const times = { component: [], bare: [] };
    for (let i = 0; i < RUNS; i++)
      for (const which of i % 2 ? ["bare", "component"] : ["component", "bare"]) times[which].push(await once(browser, base, script, which));
    const c = median(times.component);
    const b = median(times.bare);
    // each round holds one of each: the ratio is the median of the rounds' own ratios
    const ratio = pairRatio(times.component, times.bare);
    recordFigure({ figure: `graph canvas, ${NODES} nodes: view ÷ bare force-graph`, value: ratio, unit: "×", target: "≤ 1.2×", met: ratio <= 1.2 });
    say(`graph canvas, ${NODES.toLocaleString("en")} nodes and ${LINKS.toLocaleString("en")} links, data given to first inked frame, median of ${RUNS}:`);
    say(`  the view's canvas ${c.toFixed(0)} ms; bare force-graph ${b.toFixed(0)} ms; ratio ${ratio.toFixed(2)} (median of the rounds' ratios; target 1.2 or less: ${ratio <= 1.2 ? "yes" : "NO"})`);
    say(`  runs, canvas: ${times.component.map((t) => t.toFixed(0)).join(" ")}; bare: ${times.bare.map((t) => t.toFixed(0)).join(" ")}`);
    say(`  ${loadLine()}`);
  } finally {
    await browser.close();
    blank.close();
  }
  writeResults("graph-canvas.txt", lines);
}

await main();
