// The link digest's scan phase in headless Chromium through the real local bridge, against
// ripgrep finding the same addresses in the same folder.
//
//   cd web && node scripts/gen-commands.mjs && npx next build --webpack
//   node ../bench/link_digest_bench.mjs [notes=20000] [runs=5]
//
// A workspace of that many notes (about 600 bytes each, in 100 folders; every note has a labelled
// link, a bare link and an image, one in five a video link) is generated under the system's
// temporary folder (removed afterwards); the bridge serves it, the page opens it and runs the
// scan phase: the bridge's scan of every note, the extraction of each note's links and their
// merge into one list (e2e/harness/link-digest.ts). The peer is `rg --only-matching` with the
// same address pattern over the same folder, timed from its start to its exit. Pairs alternate;
// the ratio is the pairs' median, target 3 or less. Results: bench/results/link_digest.txt.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { bundleHarness, loadLine, pairs, pairsLine, recordRatio, report, startPages, writeResults } from "./lib/pages.mjs";

const NOTES = Number(process.argv[2] ?? 20000);
const RUNS = Number(process.argv[3] ?? 5);
const FOLDERS = 100;
// the bare-address pattern of the extraction, for ripgrep
const PATTERN = "https?://[^\\s<>\"'`\\]}]+";

function generate(folder, count) {
  for (let f = 0; f < FOLDERS; f++) mkdirSync(join(folder, `Area ${f}`), { recursive: true });
  for (let i = 0; i < count; i++) {
    const video = i % 5 === 0 ? `\n\nWatch https://www.youtube.com/watch?v=Vid${i % 997}.` : "";
    const text =
      `---\ntitle: Note ${i}\n---\n\n# Note ${i}\n\nThe plan for week ${i % 52} follows the [guide ${i % 300}](https://docs.example.com/guide/${i % 300}/) ` +
      `and the review at https://review.example.org/item/${i}?tab=Notes, which the team read.\n\n![chart](https://img.example.com/${i}.png)\n\n` +
      `Budget, timeline and owners are open questions for the next meeting; the draft goes out on thursday.${video}\n`;
    writeFileSync(join(folder, `Area ${i % FOLDERS}`, `Note ${i}.md`), text);
  }
}

function rg(folder) {
  const t = process.hrtime.bigint();
  const r = spawnSync("rg", ["--only-matching", "--no-filename", "-e", PATTERN, folder], { encoding: "utf8", maxBuffer: 1 << 28 });
  const ms = Number(process.hrtime.bigint() - t) / 1e6;
  if (r.status !== 0 && r.status !== 1) throw new Error(`rg failed: ${r.stderr}`);
  return { ms, found: r.stdout.split("\n").filter(Boolean).length };
}

async function main() {
  const { lines, say } = report();
  const scratch = mkdtempSync(join(tmpdir(), "orvane-link-digest-bench-"));
  const folder = join(scratch, "ws");
  mkdirSync(folder);
  generate(folder, NOTES);
  const script = await bundleHarness("e2e/harness/link-digest.ts", "LinkDigestBench");
  const { origin, bridge, browser, stop } = await startPages([folder]);
  try {
    const context = await browser.newContext();
    await context.addInitScript(
      ([conn]) => localStorage.setItem("orvane:bridge", conn),
      [JSON.stringify({ url: bridge.url, token: bridge.token })],
    );
    const page = await context.newPage();
    await page.goto(`${origin}/`);
    await page.addScriptTag({ content: script });
    let last = { notes: 0, links: 0, scanMs: 0 };
    const result = await pairs(
      RUNS,
      async () => {
        const out = await page.evaluate((root) => window.LinkDigestBench.scan(root), folder);
        if (out.notes !== NOTES) throw new Error(`the scan read ${out.notes} of ${NOTES} notes`);
        last = out;
        return out.ms;
      },
      async () => rg(folder).ms,
    );
    recordRatio(`link digest, scan phase over ${NOTES} notes: page through the bridge ÷ rg --only-matching`, result, 3);
    say(`link digest, scan phase over ${NOTES.toLocaleString("en")} notes (${last.links} links found; of the last run ${last.scanMs.toFixed(0)} ms the bridge's scan):`);
    say(`  ${pairsLine("scan phase", result, "rg --only-matching")} (target 3 or less: ${result.ratio <= 3 ? "yes" : "NO"})`);
    say(`  ${loadLine()}`);
  } finally {
    await stop();
    rmSync(scratch, { recursive: true, force: true });
  }
  writeResults("link_digest.txt", lines);
}

await main();
