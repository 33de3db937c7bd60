// A 50 MB PDF to its first painted page in the PDF viewer, against poppler's pdftoppm drawing the
// same page at the same pixel size, in the same run (the two are measured in turns):
// - in headless Chromium over the static export, the file read through the real bridge program;
// - in the desktop application under Xvfb (when ORVANE_EXE and DISPLAY are given), the file read
//   through its command channel; driven by WebDriver.
// Two files of the same size: one whose page 1 holds text and a 3000 × 2000 picture, one whose
// page 1 holds text only (the picture is on page 2); 172 further pages of text with a picture each.
// The viewer reads the file by parts, as the file view does (the bridge's ranged read, the
// desktop's ranged read command): only the parts pdf.js asks for. The window starts pdf.js's
// worker once it is first idle and has it draw a small page of its own, so the first PDF opened
// in a window finds the worker running and pdf.js's code compiled, nothing of the file read. Each
// run opens the file in a fresh page six times: with the worker started anew, warmed and running
// before the file is asked for (as the window has it: the first PDF of a window), with the worker
// not yet started (a PDF opened before the window was first idle: the viewer starts it), with
// the worker started as the first read begins, again with the worker running, and read whole
// first (as where the storage can't read parts) with the worker as the window has it, and for
// comparison not yet started. By parts, the figure set against the target
// is the whole time, from asking for the file to page 1 painted, reads included, as pdftoppm's own
// includes reading the file; read whole, the time from the contents in the page to page 1
// painted: target 2× pdftoppm or less. The bytes read and the reads' share are reported beside it.
// Every fresh page is first left until the window's own start of its worker is over (the harness
// runs pdf.js of its own, with a worker of its own), so that start is not measured with a file.
// Results: bench/results/pdf.txt.
//   bench/pdf_bench.sh [runs]   (default 5; needs web/out and the build's two programs)
import { spawnSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  bundleForPage,
  freePort,
  launchChromium,
  loadLine,
  median,
  report,
  requireWeb,
  serveExport,
  startBridge,
  waitForServer,
  web,
  pairRatio,
  recordFigure,
} from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const { runnerImport } = requireWeb("vite");
const { buildPdf, noisyPicture } = await import(
  join(web, "e2e", "pdf-fixture.mjs")
);

const RUNS = Number(process.argv[2] ?? 5);
const EXE = process.env.ORVANE_EXE ?? "";
const BOX = { width: 1200, height: 900 };
const FILES = [
  ["picture-first.pdf", "page 1: text and a 3000 × 2000 picture"],
  ["text-first.pdf", "page 1: text only"],
];

const fmt = (n) => n.toFixed(0);
/**
 * How long after loading a page the window's own start of pdf.js's worker is over: it begins
 * once the window is first idle, at the latest 1.5 s after loading where the page has no idle
 * callback (WebKit); loading and compiling the worker's module and drawing its small warm-up
 * page take under a second, two under load.
 */
const WINDOW_WORKER_SETTLED_MS = 3500;

/** The two files in `folder`: 173 pages of text, every page with a picture of its own. */
function writeFiles(folder) {
  const big = noisyPicture(3000, 2000, 7);
  const count = 173;
  const small = Array.from({ length: count - 1 }, (_, i) =>
    noisyPicture(320, 240, i + 11),
  );
  const lines = (n) =>
    Array.from(
      { length: 14 },
      (_, k) =>
        `Page ${n}, line ${k + 1}: the quick brown fox jumps over the lazy dog ${n * 100 + k}.`,
    );
  const sizes = [];
  for (const [[name], bigAt] of [
    [FILES[0], 0],
    [FILES[1], 1],
  ]) {
    const pages = Array.from({ length: count }, (_, i) => ({
      lines: lines(i + 1),
      image: i === bigAt ? 0 : 1 + (i > bigAt ? i - 1 : i),
    }));
    const pdf = buildPdf({ pages, images: [big, ...small] });
    writeFileSync(join(folder, name), pdf);
    sizes.push(pdf.length);
  }
  return sizes;
}

/** Wall time of pdftoppm drawing page 1 of `file` `width` pixels wide. */
function pdftoppm(file, width, out) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync("pdftoppm", [
    "-f",
    "1",
    "-l",
    "1",
    "-scale-to-x",
    String(width),
    "-scale-to-y",
    "-1",
    file,
    out,
  ]);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error(`pdftoppm failed: ${r.stderr}`);
  return ms;
}

/** Mounts the harness in a fresh page of the export and opens `name` twice; answers both timings and the canvas. */
async function chromiumRun(browser, base, bridge, script, css, name) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 960 },
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(
    (conn) => localStorage.setItem("orvane:bridge", conn),
    JSON.stringify({ url: bridge.url, token: bridge.token }),
  );
  await page.goto(base + "/");
  await page.addScriptTag({ content: script });
  await page.addStyleTag({ content: css });
  await page.waitForFunction((ms) => performance.now() >= ms, WINDOW_WORKER_SETTLED_MS);
  const result = await page.evaluate(
    async ({ url, token, name, box }) => {
      const res = await fetch(`${url}/api/fs/roots`, {
        headers: { Authorization: `Bearer ${token}` },
      });
      const root = (await res.json()).roots[0].path;
      const idle = await window.PdfHarness.open(root, name, {
        box,
        worker: "idle",
      });
      const canvas = window.PdfHarness.inked(1);
      const cold = await window.PdfHarness.open(root, name, {
        box,
        worker: "cold",
      });
      const early = await window.PdfHarness.open(root, name, {
        box,
        worker: "with-read",
      });
      const again = await window.PdfHarness.open(root, name, { box });
      const whole = await window.PdfHarness.open(root, name, {
        box,
        worker: "idle",
        whole: true,
      });
      const wholeCold = await window.PdfHarness.open(root, name, {
        box,
        worker: "cold",
        whole: true,
      });
      window.PdfHarness.unmount();
      return {
        idle,
        cold,
        early,
        again,
        whole,
        wholeCold,
        canvas,
        worker: window.PdfHarness.workerThread(),
      };
    },
    { url: bridge.url, token: bridge.token, name, box: BOX },
  );
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  return result;
}

async function desktopSession(home) {
  const { Driver } = (
    await runnerImport(join(web, "e2e", "desktop", "webdriver.ts"))
  ).module;
  const driver = await Driver.start(home);
  const session = await driver.newSession();
  await session.waitForPage();
  return { driver, session };
}

async function desktopRun(session, script, css, folder, name) {
  await session.execute("location.reload(); return true;");
  await new Promise((r) => setTimeout(r, 300));
  await session.waitForPage();
  await session.execute(
    `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s);
     const st = document.createElement("style"); st.textContent = arguments[1]; document.head.appendChild(st); return true;`,
    [script, css],
  );
  await session.executeAsync(
    `const done = arguments[arguments.length - 1]; setTimeout(done, Math.max(0, arguments[0] - performance.now()));`,
    [WINDOW_WORKER_SETTLED_MS],
  );
  const result = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       const box = arguments[2];
       const idle = await window.PdfHarness.open(arguments[0], arguments[1], { box, worker: "idle" });
       const canvas = window.PdfHarness.inked(1);
       const cold = await window.PdfHarness.open(arguments[0], arguments[1], { box, worker: "cold" });
       const early = await window.PdfHarness.open(arguments[0], arguments[1], { box, worker: "with-read" });
       const again = await window.PdfHarness.open(arguments[0], arguments[1], { box });
       const whole = await window.PdfHarness.open(arguments[0], arguments[1], { box, worker: "idle", whole: true });
       const wholeCold = await window.PdfHarness.open(arguments[0], arguments[1], { box, worker: "cold", whole: true });
       window.PdfHarness.unmount();
       return { idle, cold, early, again, whole, wholeCold, canvas, worker: window.PdfHarness.workerThread() };
     })().then(done, (e) => done({ thrown: String(e) }));`,
    [folder, name, BOX],
  );
  if (result.thrown) throw new Error(result.thrown);
  return result;
}

function summarise(say, where, name, size, runs, poppler) {
  const p = median(poppler);
  const { width, height } = runs[0].canvas;
  say(
    `${where}, ${name}, ${(size / 1e6).toFixed(1)} MB, page 1 drawn ${width} × ${height}; pdftoppm -f 1 -l 1 at that size: ${fmt(p)} ms`,
  );
  for (const [key, what] of [
    [
      "idle",
      "by parts, pdf.js's worker running, started at the window's first idle moment as the application does (the first PDF of a window)",
    ],
    [
      "cold",
      "by parts, pdf.js's worker not yet started (a PDF opened before the window was first idle): started as the viewer opens the file",
    ],
    ["early", "by parts, pdf.js's worker started as the first read began"],
    ["again", "by parts, opened again in the same window"],
  ]) {
    const whole = median(runs.map((r) => r[key].wholeMs));
    const read = median(runs.map((r) => r[key].readMs));
    const bytes = median(runs.map((r) => r[key].bytes));
    const reads = median(runs.map((r) => r[key].reads));
    // each run is one pair (the viewer, then pdftoppm): the median of the runs' own ratios
    const ratio = pairRatio(runs.map((r) => r[key].wholeMs), poppler);
    if (key === "idle")
      recordFigure({ figure: `${where}, ${name}: PDF to page 1 painted ÷ pdftoppm`, value: ratio, unit: "×", target: "≤ 2×", met: ratio <= 2 });
    say(
      `  ${what}: asking for the file to page 1 painted ${fmt(whole)} ms, ${ratio.toFixed(2)}× pdftoppm (target 2× or less: ${ratio <= 2 ? "yes" : "NO"}); ` +
        `${(bytes / 1e6).toFixed(2)} MB read in ${fmt(reads)} reads taking ${fmt(read)} ms together (${fmt((100 * read) / whole)} % of the time)`,
    );
  }
  for (const [key, what] of [
    [
      "whole",
      "read whole first, pdf.js's worker running, started at the window's first idle moment as the application does",
    ],
    [
      "wholeCold",
      "for comparison, read whole first, pdf.js's worker not yet started",
    ],
  ]) {
    const paint = median(runs.map((r) => r[key].paintMs));
    const read = median(runs.map((r) => r[key].readMs));
    const whole = median(runs.map((r) => r[key].wholeMs));
    const wholeRatio = pairRatio(runs.map((r) => r[key].wholeMs), poppler);
    const paintRatio = pairRatio(runs.map((r) => r[key].paintMs), poppler);
    if (key === "whole")
      recordFigure({ figure: `${where}, ${name}: read whole, contents to page 1 painted ÷ pdftoppm`, value: paintRatio, unit: "×", target: "≤ 2×", met: paintRatio <= 2 });
    say(
      `  ${what}: whole time ${fmt(whole)} ms (${wholeRatio.toFixed(2)}× pdftoppm), of which the read ${fmt(read)} ms (${fmt((100 * read) / whole)} %); ` +
        `contents in the page to page 1 painted ${fmt(paint)} ms, ${paintRatio.toFixed(2)}× pdftoppm` +
        (key === "whole"
          ? ` (target 2× or less: ${paintRatio <= 2 ? "yes" : "NO"})`
          : ""),
    );
  }
  if (!runs.every((r) => r.worker))
    say("  pdf.js fell back to the page's thread");
  say(`  ${loadLine()}`);
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), "orvane-bench-pdf-"));
  const out = join(folder, "poppler");
  const { lines, say } = report();
  const sizes = writeFiles(folder);
  const harness = await bundleForPage(
    "e2e/harness/pdf-viewer.ts",
    "PdfHarness",
  );
  const css = readFileSync(
    join(web, "components", "viewers", "pdf", "pdf.css"),
    "utf8",
  );
  say(
    `PDF to its first painted page, median of ${RUNS} runs, viewer box ${BOX.width} × ${BOX.height}`,
  );

  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const server = serveExport(port);
  const bridge = await startBridge([folder], [base]);
  const browser = await launchChromium([
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ]);
  try {
    await waitForServer(base);
    for (const [f, [name, what]] of FILES.entries()) {
      await chromiumRun(browser, base, bridge, harness, css, name); // warm-up: caches the export and the file
      const runs = [];
      const poppler = [];
      for (let i = 0; i < RUNS; i++) {
        const run = await chromiumRun(
          browser,
          base,
          bridge,
          harness,
          css,
          name,
        );
        runs.push(run);
        poppler.push(pdftoppm(join(folder, name), run.canvas.width, out));
      }
      summarise(
        say,
        "headless Chromium",
        `${name} (${what})`,
        sizes[f],
        runs,
        poppler,
      );
    }
  } finally {
    await browser.close();
    bridge.stop();
    server.kill();
  }

  if (EXE && process.env.DISPLAY) {
    const home = join(folder, "home");
    const env = {
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_CONFIG_HOME: join(home, "config"),
    };
    const { driver, session } = await desktopSession(env);
    try {
      for (const [f, [name, what]] of FILES.entries()) {
        await desktopRun(session, harness, css, folder, name);
        const runs = [];
        const poppler = [];
        for (let i = 0; i < RUNS; i++) {
          const run = await desktopRun(session, harness, css, folder, name);
          runs.push(run);
          poppler.push(pdftoppm(join(folder, name), run.canvas.width, out));
        }
        summarise(
          say,
          "desktop application",
          `${name} (${what})`,
          sizes[f],
          runs,
          poppler,
        );
      }
    } finally {
      await session.end();
      driver.stop();
    }
  } else
    say(
      "desktop application: not measured (set ORVANE_EXE and DISPLAY, as bench/pdf_bench.sh does)",
    );

  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "pdf.txt"), lines.join("\n") + "\n");
  // (the application may still be writing its files under the folder as it quits)
  try {
    rmSync(folder, {
      recursive: true,
      force: true,
      maxRetries: 20,
      retryDelay: 100,
    });
  } catch (e) {
    console.error(`left ${folder}: ${e.message}`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
