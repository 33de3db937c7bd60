// The contacts panel on 5,000 contacts against a bare React list of the same rows, in the same
// headless Chromium page kind: opened to its painted rows, and a search keystroke to its repaint
// (the panel filters as the bare list does, with the same search); and the to-do panel with a group
// of 2,000 reminders expanded to its painted rows, against a bare React list of the same rows.
// Measured in interleaved pairs, each in a fresh page; target ≤ 2× for each.
// Results: bench/results/personal-views.txt.
//   cd web && node ../bench/personal_views_bench.mjs [runs=7] [contacts=5000] [reminders=2000]
import {
  bundleForPage,
  launchChromium,
  loadLine,
  median,
  pairRatio,
  recordFigure,
  report,
  serveBlankPage,
  writeResults,
} from "./lib/pages.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const N = Number(process.argv[3] ?? 5000);
const TODOS = Number(process.argv[4] ?? 2000);
// the first letters of a name, then a partial phone number written with a space
const KEYS = ["k", "1234 5"];

async function once(browser, base, script, which) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 900 },
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.addScriptTag({ content: script });
  const out = await page.evaluate(
    async ({ which, n, keys }) => {
      const h = window.PersonalViewsHarness;
      const opened = await h.open(which, n);
      const typed = [];
      for (const k of keys) typed.push(await h.type(k));
      h.close();
      return { opened, typed };
    },
    { which, n: N, keys: KEYS },
  );
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  return out;
}

/** The to-do panel (or the bare list) opened on its reminders, in a fresh page. */
async function todoOnce(browser, base, script, which) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.addScriptTag({ content: script });
  const out = await page.evaluate(
    async ({ which, n }) => {
      const h = window.PersonalViewsHarness;
      const opened = await h.openTodo(which, n);
      h.close();
      return opened;
    },
    { which, n: TODOS },
  );
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  return out;
}

async function main() {
  const { lines, say } = report();
  const script = await bundleForPage(
    "e2e/harness/personal-views.ts",
    "PersonalViewsHarness",
    { styles: true },
  );
  const blank = await serveBlankPage();
  const browser = await launchChromium();
  try {
    await once(browser, blank.origin, script, "bare"); // warm-up
    await once(browser, blank.origin, script, "panel");
    const open = { panel: [], bare: [] };
    const key = { panel: [], bare: [] };
    let rows = { panel: 0, bare: 0 };
    for (let i = 0; i < RUNS; i++)
      for (const which of i % 2 ? ["bare", "panel"] : ["panel", "bare"]) {
        const r = await once(browser, blank.origin, script, which);
        open[which].push(r.opened.ms);
        key[which].push(r.typed.reduce((s, t) => s + t.ms, 0) / r.typed.length);
        rows[which] = r.opened.rows;
      }
    if (rows.panel !== rows.bare)
      throw new Error(`rows differ: panel ${rows.panel}, bare ${rows.bare}`);
    const openRatio = pairRatio(open.panel, open.bare);
    const keyRatio = pairRatio(key.panel, key.bare);
    recordFigure({
      figure: `contacts panel, ${N} contacts opened: panel ÷ bare React list`,
      value: openRatio,
      unit: "×",
      target: "≤ 2×",
      met: openRatio <= 2,
    });
    recordFigure({
      figure: `contacts panel, ${N} contacts, search key: panel ÷ bare React list`,
      value: keyRatio,
      unit: "×",
      target: "≤ 2×",
      met: keyRatio <= 2,
    });
    say(
      `contacts panel, ${N.toLocaleString("en")} contacts (${rows.panel} rows painted), median of ${RUNS} interleaved pairs:`,
    );
    say(
      `  opened to painted rows: panel ${median(open.panel).toFixed(1)} ms, bare list ${median(open.bare).toFixed(1)} ms; ratio ${openRatio.toFixed(2)} (target 2 or less: ${openRatio <= 2 ? "yes" : "NO"})`,
    );
    say(
      `  search keystroke to repaint (${KEYS.map((k) => JSON.stringify(k)).join(", ")}): panel ${median(key.panel).toFixed(1)} ms, bare list ${median(key.bare).toFixed(1)} ms; ratio ${keyRatio.toFixed(2)} (target 2 or less: ${keyRatio <= 2 ? "yes" : "NO"})`,
    );

    await todoOnce(browser, blank.origin, script, "bare"); // warm-up
    await todoOnce(browser, blank.origin, script, "panel");
    const todo = { panel: [], bare: [] };
    const todoRows = { panel: 0, bare: 0 };
    for (let i = 0; i < RUNS; i++)
      for (const which of i % 2 ? ["bare", "panel"] : ["panel", "bare"]) {
        const r = await todoOnce(browser, blank.origin, script, which);
        todo[which].push(r.ms);
        todoRows[which] = r.rows;
      }
    if (todoRows.panel !== todoRows.bare)
      throw new Error(`to-do rows differ: panel ${todoRows.panel}, bare ${todoRows.bare}`);
    const todoRatio = pairRatio(todo.panel, todo.bare);
    recordFigure({
      figure: `to-do panel, a group of ${TODOS} reminders expanded: panel ÷ bare React list`,
      value: todoRatio,
      unit: "×",
      target: "≤ 2×",
      met: todoRatio <= 2,
    });
    say(
      `to-do panel, one group of ${TODOS.toLocaleString("en")} reminders expanded (${todoRows.panel} rows painted), median of ${RUNS} interleaved pairs:`,
    );
    say(
      `  opened to painted rows: panel ${median(todo.panel).toFixed(1)} ms, bare list ${median(todo.bare).toFixed(1)} ms; ratio ${todoRatio.toFixed(2)} (target 2 or less: ${todoRatio <= 2 ? "yes" : "NO"})`,
    );
    say(`  ${loadLine()}`);
  } finally {
    await browser.close();
    blank.close();
  }
  writeResults("personal-views.txt", lines);
}

await main();
