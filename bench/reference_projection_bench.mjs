// The reference projection in headless Chromium, on the page's own thread as the workspace
// window runs it: a workspace of 20,000 notes with 100,000 wiki links (a fifth of them to notes
// that do not exist) and their file list; timed are the signature of the mirror's inputs and the
// projection built from them, first when the window has computed neither (every note's text
// hashed, every link named and hashed), then after each of `runs` edits of one note (the index
// patched as a save patches it: the other notes' rows and occurrences are kept). Target:
// signature and projection under 250 ms, the first ones and those after an edit.
//
//   cd web && node ../bench/reference_projection_bench.mjs [notes=20000] [links=100000] [runs=5]
//
// Results: bench/results/reference_projection.txt.
import { cpus, loadavg } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { blankScriptPage, bundleForPage, median, recordFigure, report, writeResults } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const NOTES = Number(process.argv[2] ?? 20000);
const LINKS = Number(process.argv[3] ?? 100000);
const RUNS = Number(process.argv[4] ?? 5);

const { browser, page } = await blankScriptPage(await bundleForPage(resolve(here, "lib/mirror_page.ts"), "mirrorBench"));
const figures = await page.evaluate(
  ({ notes, links, runs }) => {
    const { buildLinkIndex, patchLinkIndex, buildReferenceProjection, referenceSignature, EMPTY_RECORDS } = window.mirrorBench;
    const root = "/home/me/Work";
    const perNote = Math.ceil(links / notes);
    let seed = 7;
    const rnd = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
    const entries = [];
    for (let i = 0; i < notes; i++) {
      const targets = [];
      for (let k = 0; k < perNote && i * perNote + k < links; k++) {
        const to = Math.floor(rnd() * notes);
        targets.push(k === 0 && i % 1 === 0 && rnd() < 0.2 * perNote ? `[[Gone ${to}]]` : `[[Note ${to}]]`);
      }
      entries.push({ relPath: `Area ${i % 100}/Note ${i}.md`, name: `Note ${i}`, modifiedMs: 1_700_000_000_000 + i, downloaded: true, text: `# Note ${i}\n\nSee ${targets.join(", ")}.\n` });
    }
    const files = entries.map((e) => ({ relPath: e.relPath, name: `${e.name}.md`, modifiedMs: e.modifiedMs, size: e.text.length, downloaded: true }));
    let index = buildLinkIndex(entries);
    const records = { ...EMPTY_RECORDS, mainRoot: root };
    const sig = () => referenceSignature({ ...records, enabled: true, roots: [{ root, index, files, ready: true, error: false }], reminderListNames: [] });
    const project = () => buildReferenceProjection({ ...records, roots: [{ root, index, files, mindmaps: [] }], reminderScopeComplete: false });
    const now = () => performance.now();
    let t = now();
    sig();
    const firstSignature = now() - t;
    t = now();
    let p = project();
    const firstProjection = now() - t;
    const unchanged = [];
    const signature = [];
    const projection = [];
    for (let r = 0; r < runs; r++) {
      t = now();
      sig();
      unchanged.push(now() - t);
      // a save of one note: its links changed, the index patched
      const edited = entries[(r * 7919) % entries.length];
      const note = index.notes[edited.relPath];
      index = patchLinkIndex(index, edited.relPath, note.title, `${note.text}\nAnd [[Note ${r}]], [[Gone ${r}]].\n`) ?? index;
      t = now();
      sig();
      signature.push(now() - t);
      t = now();
      p = project();
      projection.push(now() - t);
    }
    const sizes = { resources: p.resources.length, references: p.references.length, dangling: p.references.filter((o) => o.state === "dangling").length };
    return { firstSignature, firstProjection, unchanged, signature, projection, sizes };
  },
  { notes: NOTES, links: LINKS, runs: RUNS },
);
await browser.close();

const { lines, say } = report();
const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);
say(`Reference projection in headless Chromium (${new Date().toISOString()}, ${cpus().length} cores, load ${loadavg().map((l) => l.toFixed(2)).join(" ")})`);
say(`  ${NOTES} notes, ${figures.sizes.references} occurrences (${figures.sizes.dangling} dangling), ${figures.sizes.resources} resources sent; ${RUNS} edits, medians`);
say(`  signature, first (hashes every note)     ${ms(figures.firstSignature)}`);
say(`  projection, first (names every link)      ${ms(figures.firstProjection)}`);
say(`  first signature + projection              ${ms(figures.firstSignature + figures.firstProjection)}   (target under 250 ms)`);
say(`  signature, unchanged index                ${ms(median(figures.unchanged))}`);
say(`  after an edit of one note: signature      ${ms(median(figures.signature))}`);
say(`  after an edit of one note: projection     ${ms(median(figures.projection))}`);
say(`  after an edit: signature + projection     ${ms(median(figures.signature.map((x, i) => x + figures.projection[i])))}   (target under 250 ms)`);
{
  const first = figures.firstSignature + figures.firstProjection;
  const edit = median(figures.signature.map((x, i) => x + figures.projection[i]));
  recordFigure({ figure: `reference projection of ${NOTES} notes: first signature + projection`, value: first, unit: " ms", target: "< 250 ms", met: first < 250 });
  recordFigure({ figure: `reference projection of ${NOTES} notes: after one note's edit`, value: edit, unit: " ms", target: "< 250 ms", met: edit < 250 });
}
writeResults("reference_projection.txt", lines);
