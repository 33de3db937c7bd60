// The mind-map editor on a large map: a 5,000-topic ".xmind" file (a root with branches of ten
// children each, every tenth topic with a memo, labels and a priority) opened in headless Chromium
// through the real local bridge, and one edit made in it. No other program does this job, so the
// figures stand against fixed targets, and say what they are: the editor draws only some of the
// file's topics (those of the branches shown, in view), and every figure names how many it drew
// of how many the file holds:
//   open   the file read through the bridge → the whole file parsed and the topics drawn measured,
//          laid out, fitted and painted (target under 1,000 ms);
//   edit   Tab on a topic → the next frame laid out with the new topic (target under 50 ms);
//   hand   Tab → the change packed and handed to the host (target under 200 ms);
//          both for the later of three edits in a page (its code compiled), the first beside them.
// One uncounted opening first loads the editor's code.
//
//   node bench/mindmap_bench.mjs [runs=5] [topics=5000]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Results: bench/results/mindmap.txt.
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
import { loadNow } from "./lib/pairs.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const TOPICS = Number(process.argv[3] ?? 5000);
const fmt = (n) => n.toFixed(1);

const folder = mkdtempSync(join(tmpdir(), "orvane-mindmap-bench-"));
runBridgedBench({
  results: "mindmap.txt",
  serve: [folder],
  harness: ["e2e/harness/mindmap-editor.ts", "Mindmap"],
  body: async ({ openPage, say }) => {
    const runs = {
      open: [],
      read: [],
      edit: [],
      hand: [],
      warmEdit: [],
      warmHand: [],
    };
    let drawn = 0;
    const loadBefore = loadNow();
    for (let run = -1; run < RUNS; run++) {
      const { page, errors } = await openPage();
      const t = await page.evaluate(
        ([root, rel, n]) => window.Mindmap.timeMindmap(root, rel, n),
        [folder, `map-${run + 1}.xmind`, TOPICS],
      );
      await page.close();
      checkPageErrors(errors);
      if (run < 0) {
        drawn = t.topics;
        say(`map: a ${TOPICS}-topic file; the editor draws ${drawn} of them (the branches shown, in view)`);
        continue;
      }
      runs.open.push(t.openMs);
      runs.read.push(t.readMs);
      runs.edit.push(t.editMs);
      runs.hand.push(t.handMs);
      runs.warmEdit.push(t.warmEditMs);
      runs.warmHand.push(t.warmHandMs);
      say(
        `run ${run + 1}: open ${fmt(t.openMs)} ms (read ${fmt(t.readMs)} ms); first edit to its frame ${fmt(t.editMs)} ms, handed over ${fmt(t.handMs)} ms; ` +
          `later edits ${fmt(t.warmEditMs)} ms, ${fmt(t.warmHandMs)} ms`,
      );
    }
    const open = median(runs.open);
    const edit = median(runs.warmEdit);
    const hand = median(runs.warmHand);
    const met = (v, target) => (v < target ? "met" : "NOT met");
    const load = `${loadBefore} → ${loadNow()}`;
    const what = `${TOPICS}-topic file, ${drawn} topics drawn`;
    recordFigure({ figure: `mind map open, ${what}`, value: open, unit: " ms", target: "< 1000 ms", met: open < 1000, load });
    recordFigure({ figure: `mind map edit to its frame, ${what}`, value: edit, unit: " ms", target: "< 50 ms", met: edit < 50, load });
    recordFigure({ figure: `mind map edit handed to the host, ${what}`, value: hand, unit: " ms", target: "< 200 ms", met: hand < 200, load });
    say(
      `${what}, median of ${RUNS}: open ${fmt(open)} ms (read ${fmt(median(runs.read))} ms; target < 1000: ${met(open, 1000)}), ` +
        `edit ${fmt(edit)} ms (target < 50: ${met(edit, 50)}), hand-over ${fmt(hand)} ms (target < 200: ${met(hand, 200)}); ` +
        `the first edit in a fresh page (code not yet compiled): ${fmt(median(runs.edit))} ms, ${fmt(median(runs.hand))} ms`,
    );
    say(loadLine());
  },
});
