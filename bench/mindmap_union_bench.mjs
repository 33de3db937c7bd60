// The unified mind map over many maps: 100 ".xmind" files of 50 topics each in one folder,
// opened as one editor in headless Chromium through the real local bridge, and one edit made in
// it. No other program does this job, so the figures stand against fixed targets:
//   open   opening → every file listed and read through the bridge, the union composed, packed,
//          opened, its first sheet measured, fitted and painted (target under 1,500 ms);
//   write  the edit → its one file written, less the union's 400 ms wait (target under 300 ms).
// One uncounted opening first loads the editor's code.
//
//   node bench/mindmap_union_bench.mjs [runs=5] [maps=100] [topics=50]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Results: bench/results/mindmap_union.txt.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  checkPageErrors,
  loadLine,
  median,
  recordFigure,
  runBridgedBench,
} from "./lib/pages.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const MAPS = Number(process.argv[3] ?? 100);
const TOPICS = Number(process.argv[4] ?? 50);
const fmt = (n) => n.toFixed(1);

const folder = mkdtempSync(join(tmpdir(), "orvane-mindmap-union-bench-"));
runBridgedBench({
  results: "mindmap_union.txt",
  serve: [folder],
  harness: ["e2e/harness/mindmap-union.ts", "MindmapUnion"],
  body: async ({ openPage, say }) => {
    const runs = { open: [], write: [] };
    for (let run = -1; run < RUNS; run++) {
      const { page, errors } = await openPage();
      // every run opens the maps as written afresh (the last run's edit undone)
      await page.evaluate(
        ([root, maps, topics]) =>
          window.MindmapUnion.seedMaps(root, maps, topics),
        [folder, MAPS, TOPICS],
      );
      const t = await page.evaluate(
        (root) => window.MindmapUnion.timeUnion(root),
        folder,
      );
      await page.close();
      checkPageErrors(errors);
      if (t.written.length !== 1)
        throw new Error(
          `one edit wrote ${t.written.length} files: ${t.written.join(", ")}`,
        );
      if (run < 0) {
        say(`union: ${t.sheets} sheets of ${TOPICS} topics`);
        continue;
      }
      runs.open.push(t.openMs);
      runs.write.push(t.writeMs);
      say(
        `run ${run + 1}: open ${fmt(t.openMs)} ms (apart, warm: reading the files ${fmt(t.readMs)} ms, composing, packing and unpacking the union ${fmt(t.composeMs)} ms); edit to ${t.written[0]} written ${fmt(t.writeMs)} ms after the wait`,
      );
    }
    const open = median(runs.open);
    const write = median(runs.write);
    const met = (v, target) => (v < target ? "met" : "NOT met");
    say(
      `median of ${RUNS}: open ${fmt(open)} ms (target < 1500: ${met(open, 1500)}), write ${fmt(write)} ms after the 400 ms wait (target < 300: ${met(write, 300)})`,
    );
    say(loadLine());
    recordFigure({ figure: `union of ${MAPS} maps: open to its first sheet painted`, value: open, unit: " ms", target: "< 1500 ms", met: open < 1500 });
    recordFigure({ figure: `union of ${MAPS} maps: edit to its file written, after the wait`, value: write, unit: " ms", target: "< 300 ms", met: write < 300 });
  },
});
