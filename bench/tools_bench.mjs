// The assistant's search_workspace over a workspace of 20,000 notes, in headless Chromium through
// the real local bridge, against its peer in the same page: the note search called directly on a
// fresh scan of the same folder, for the same query and page of hits. Each side scans afresh, as
// the tool does for every call; the two alternate in interleaved pairs and the ratio is the
// pairs' median (target ≤ 1.2×). The tool's own work beyond the peer's is leaving secret notes
// out and writing its text for the model.
//
//   node bench/tools_bench.mjs [notes=20000] [pairs=11]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// For the workspace, that many notes (about 700 bytes each: front matter, a heading and four
// paragraphs of workaday words, in 100 folders) are generated under the system's temporary folder
// and removed afterwards. Results: bench/results/tools.txt.
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  checkPageErrors,
  loadLine,
  pairs,
  pairsLine,
  recordRatio,
  runBridgedBench,
} from "./lib/pages.mjs";

const NOTES = Number(process.argv[2] ?? 20000);
const PAIRS = Number(process.argv[3] ?? 11);
const FOLDERS = 100;
const WORDS = (
  "plan budget meeting draft report thursday review design notes week team open question table owner state project " +
  "release timeline customer feedback roadmap metric sprint retro decision risk action item"
).split(" ");
const QUERY = "budget timeline";
const LIMIT = 20;

function generate(folder, count) {
  let seed = 7;
  const rnd = () =>
    (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  for (let f = 0; f < FOLDERS; f++)
    mkdirSync(join(folder, `Area ${f}`), { recursive: true });
  for (let i = 0; i < count; i++) {
    let body = `# Note ${i}\n\n`;
    for (let p = 0; p < 4; p++) {
      const words = [];
      for (let w = 0; w < 22; w++)
        words.push(WORDS[Math.floor(rnd() * WORDS.length)]);
      body += `${words.join(" ")}.\n\n`;
    }
    writeFileSync(
      join(folder, `Area ${i % FOLDERS}`, `Note ${i}.md`),
      `---\ntitle: Note ${i}\n---\n\n${body}`,
    );
  }
}

const folder = mkdtempSync(join(tmpdir(), "orvane-tools-bench-"));
generate(folder, NOTES);

runBridgedBench({
  results: "tools.txt",
  serve: [folder],
  harness: ["e2e/harness/assistant-tools.ts", "AssistantTools"],
  body: async ({ openPage, say }) => {
    const { page, errors } = await openPage();
    const time = (fn) => () =>
      page.evaluate(
        ([fn, root, q, n]) => window.AssistantTools[fn](root, q, n),
        [fn, folder, QUERY, LIMIT],
      );
    const r = await pairs(
      PAIRS,
      time("timeSearchTool"),
      time("timeNoteSearch"),
    );
    checkPageErrors(errors);
    if (
      r.lastOurs.hits.length !== LIMIT ||
      JSON.stringify(r.lastOurs.hits) !== JSON.stringify(r.lastPeer.hits)
    )
      throw new Error(
        `the two sides found different hits: ${r.lastOurs.hits.length} and ${r.lastPeer.hits.length}`,
      );
    say(
      `workspace: ${NOTES} notes; query "${QUERY}", a page of ${LIMIT} hits, the same on both sides`,
    );
    say(
      pairsLine(
        `search_workspace through the bridge vs the note search on a fresh scan`,
        r,
        "note search",
      ),
    );
    recordRatio(
      `search_workspace, ${NOTES} notes, vs the note search on a fresh scan`,
      r,
      1.2,
    );
    say(`target ≤ 1.2×: ${r.ratio <= 1.2 ? "met" : "NOT met"}`);
    say(loadLine());
  },
});
