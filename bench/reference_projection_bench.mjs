// The reference mirror's share of the window, in headless Chromium on the page's own thread as
// the workspace window runs it: a workspace of 20,000 notes with their file list and the records
// of every registered reference source (none held here: the hub's lists are empty in a new
// workspace); timed are the signature of the mirror's inputs (the note and file listings and the
// records) and the records' part the window sends, first when the window has computed neither,
// then after each of `runs` saves of one note (its listing entry's time changed, a new listing as
// the watcher's refetch gives it). The notes' links are read by the back end from its own index
// (graphdb_ingest_reference_workspace, timed in the application by bench/app_scale_bench.sh).
// Target: signature and records' part under 250 ms, the first ones and those after an edit.
//
//   cd web && node ../bench/reference_projection_bench.mjs [notes=20000] [runs=5]
//
// Results: bench/results/reference_projection.txt.
import { cpus, loadavg } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { blankScriptPage, bundleForPage, median, recordFigure, report, writeResults } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const NOTES = Number(process.argv[2] ?? 20000);
const RUNS = Number(process.argv[3] ?? 5);

const { browser, page } = await blankScriptPage(await bundleForPage(resolve(here, "lib/mirror_page.ts"), "mirrorBench"));
const figures = await page.evaluate(
  ({ notes, runs }) => {
    const { collectRecordsPart, referenceSignature, EMPTY_RECORDS } = window.mirrorBench;
    const root = "/home/me/Work";
    let listed = [];
    for (let i = 0; i < notes; i++) listed.push({ relPath: `Area ${i % 100}/Note ${i}.md`, modifiedMs: 1_700_000_000_000 + i });
    const files = listed.map((e) => ({ relPath: e.relPath, name: e.relPath.slice(e.relPath.lastIndexOf("/") + 1), modifiedMs: e.modifiedMs, size: 100, downloaded: true }));
    const records = { ...EMPTY_RECORDS, mainRoot: root };
    const sig = () => referenceSignature({ ...records, enabled: true, roots: [{ root, notes: listed, files, ready: true, error: false }], reminderListNames: [] });
    const part = () => collectRecordsPart({ ...records, roots: [{ root, files, mindmaps: [] }], reminderScopeComplete: false });
    const now = () => performance.now();
    let t = now();
    sig();
    const firstSignature = now() - t;
    t = now();
    let p = part();
    const firstProjection = now() - t;
    const unchanged = [];
    const signature = [];
    const projection = [];
    for (let r = 0; r < runs; r++) {
      t = now();
      sig();
      unchanged.push(now() - t);
      // a save of one note: the watcher's refetch gives a new listing, the note's time changed
      const at = (r * 7919) % listed.length;
      listed = listed.map((e, i) => (i === at ? { ...e, modifiedMs: e.modifiedMs + 1000 } : e));
      t = now();
      sig();
      signature.push(now() - t);
      t = now();
      p = part();
      projection.push(now() - t);
    }
    const sizes = { records: p.records.length, textLinks: p.textLinks.length };
    return { firstSignature, firstProjection, unchanged, signature, projection, sizes };
  },
  { notes: NOTES, runs: RUNS },
);
await browser.close();

const { lines, say } = report();
const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);
say(`Reference mirror in the window, headless Chromium (${new Date().toISOString()}, ${cpus().length} cores, load ${loadavg().map((l) => l.toFixed(2)).join(" ")})`);
say(`  ${NOTES} notes listed, ${figures.sizes.records} records and ${figures.sizes.textLinks} text-link sets sent; ${RUNS} edits, medians`);
say(`  signature, first (hashes every listing)   ${ms(figures.firstSignature)}`);
say(`  records' part, first                      ${ms(figures.firstProjection)}`);
say(`  first signature + records' part           ${ms(figures.firstSignature + figures.firstProjection)}   (target under 250 ms)`);
say(`  signature, unchanged listings             ${ms(median(figures.unchanged))}`);
say(`  after an edit of one note: signature      ${ms(median(figures.signature))}`);
say(`  after an edit of one note: records' part  ${ms(median(figures.projection))}`);
say(`  after an edit: signature + records' part  ${ms(median(figures.signature.map((x, i) => x + figures.projection[i])))}   (target under 250 ms)`);
{
  const first = figures.firstSignature + figures.firstProjection;
  const edit = median(figures.signature.map((x, i) => x + figures.projection[i]));
  recordFigure({ figure: `reference mirror in the window, ${NOTES} notes: first signature + records' part`, value: first, unit: " ms", target: "< 250 ms", met: first < 250 });
  recordFigure({ figure: `reference mirror in the window, ${NOTES} notes: after one note's edit`, value: edit, unit: " ms", target: "< 250 ms", met: edit < 250 });
}
writeResults("reference_projection.txt", lines);
