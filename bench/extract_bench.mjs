// Text extraction of a 500-page PDF in headless Chromium over the static export (pdf.js in its
// worker, as the application runs it) against poppler's pdftotext on the same file, in the same
// run and in turns: target 3× pdftotext or less (warm: pdf.js already loaded; the first, cold
// extraction reported beside it). The extraction returns 200,000 characters and reads pages
// until those are fixed; the PDF route reading all 500 pages is reported beside it. Then a
// 5,000-topic mind map packed and read back in the page.
// Results: bench/results/extract.txt.
//   node bench/extract_bench.mjs [runs]   (default 5; needs web/out and pdftotext, poppler-utils)
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  bundleForPage,
  median,
  report,
  startExport,
  web,
  writeResults,pairRatio, recordFigure,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const { buildPdf } = await import(join(web, "e2e", "pdf-fixture.mjs"));
const RUNS = Number(process.argv[2] ?? 5);
const PAGES = 500;
const TOPICS = 5_000;
const fmt = (n) => n.toFixed(0);

/** 500 pages of twelve lines of prose each (about 360,000 characters: under the 500,000 collected). */
function writePdf(folder) {
  const words =
    "the quarterly plan names owners dates budgets risks and the next steps for every team".split(
      " ",
    );
  const pages = Array.from({ length: PAGES }, (_, p) => ({
    lines: Array.from(
      { length: 12 },
      (_, l) =>
        Array.from(
          { length: 9 },
          (_, w) => words[(p * 7 + l * 3 + w) % words.length],
        ).join(" ") + ` ${p + 1}.${l + 1}`,
    ),
  }));
  const file = join(folder, "long.pdf");
  writeFileSync(file, buildPdf({ pages }));
  return file;
}

function pdftotext(file) {
  const t = performance.now();
  const r = spawnSync("pdftotext", ["-q", file, "-"], {
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
  if (r.status !== 0) throw new Error(`pdftotext failed: ${r.stderr}`);
  return { ms: performance.now() - t, chars: r.stdout.length };
}

const scratch = mkdtempSync(join(tmpdir(), "orvane-bench-extract-"));
const { lines, say } = report();
try {
  const file = writePdf(scratch);
  const base64 = readFileSync(file).toString("base64");
  const extractScript = await bundleForPage(
    "e2e/harness/extract.ts",
    "ExtractHarness",
  );
  const mindmapScript = await bundleForPage(
    "e2e/harness/mindmap.ts",
    "MindmapHarness",
  );
  const { origin, browser, stop } = await startExport();
  try {
    const page = await browser.newPage();
    await page.goto(origin);
    await page.addScriptTag({ content: extractScript });
    await page.addScriptTag({ content: mindmapScript });
    const ours = () =>
      page.evaluate(async (b64) => {
        const t = performance.now();
        const text = await window.ExtractHarness.extractText(b64, "long.pdf");
        return {
          ms: performance.now() - t,
          chars: text.length,
          pages: text.split("\n\n").length,
        };
      }, base64);
    say(
      `500-page PDF (${((base64.length * 0.75) / 1024 / 1024).toFixed(1)} MB), ${RUNS} runs, in turns`,
    );
    const cold = await ours();
    say(
      `  first extraction (pdf.js loaded, worker started): ${fmt(cold.ms)} ms, ${cold.chars} characters returned (cut at 200,000)`,
    );
    const mine = [];
    const theirs = [];
    let chars = 0;
    for (let i = 0; i < RUNS; i++) {
      mine.push((await ours()).ms);
      const p = pdftotext(file);
      theirs.push(p.ms);
      chars = p.chars;
    }
    const m = median(mine);
    const t = median(theirs);
    say(
      `  extraction in the page: median ${fmt(m)} ms (runs ${mine.map(fmt).join(", ")})`,
    );
    say(
      `  pdftotext:              median ${fmt(t)} ms (runs ${theirs.map(fmt).join(", ")}), ${chars} characters`,
    );
    // each run is one pair (the page, then pdftotext): the median of the runs' own ratios
    const ratio = pairRatio(mine, theirs);
    say(`  ratio ${ratio.toFixed(2)}× (median of ${RUNS} pairs' ratios; target 3× or less; load ${loadNow()})`);
    recordFigure({ figure: "text of a 500-page PDF ÷ pdftotext", value: ratio, unit: "×", target: "≤ 3×", met: ratio <= 3 });
    // the extraction stops reading pages once the 200,000 characters it returns are fixed: the
    // PDF route alone over all 500 pages, for comparison
    const all = [];
    const peer = [];
    let allChars = 0;
    for (let i = 0; i < RUNS; i++) {
      const r = await page.evaluate(async (b64) => {
        const t = performance.now();
        const chars = await window.ExtractHarness.pdfTextAllPages(b64);
        return { ms: performance.now() - t, chars };
      }, base64);
      all.push(r.ms);
      allChars = r.chars;
      peer.push(pdftotext(file).ms);
    }
    say(
      `  for comparison, every page read (the PDF route alone, ${allChars} characters): median ${fmt(median(all))} ms (runs ${all.map(fmt).join(", ")}), pdftotext ${fmt(median(peer))} ms: ${(median(all) / median(peer)).toFixed(2)}×`,
    );

    const packs = [];
    const unpacks = [];
    let bytes = 0;
    for (let i = 0; i < RUNS; i++) {
      const r = await page.evaluate(
        (n) => window.MindmapHarness.roundTrip(n),
        TOPICS,
      );
      packs.push(r.packMs);
      unpacks.push(r.unpackMs);
      bytes = r.bytes;
    }
    say(
      `${TOPICS}-topic mind map (${(bytes / 1024).toFixed(0)} KB .xmind), ${RUNS} runs in the page`,
    );
    say(
      `  pack:   median ${fmt(median(packs))} ms (runs ${packs.map(fmt).join(", ")})`,
    );
    say(
      `  unpack: median ${fmt(median(unpacks))} ms (runs ${unpacks.map(fmt).join(", ")})`,
    );
  } finally {
    await stop();
  }
  writeResults("extract.txt", lines);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
