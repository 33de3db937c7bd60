// The source-control panel on a large change: a repository in which 5,000 tracked files (20
// packages × 5 modules × 50 files, each package's files under "<package>/src/", so every
// package is one compressed folder row) are modified, its status read through the real local
// bridge in headless Chromium and painted by the panel
//   tree   with the changed files as a folder tree (5,120 rows), against
//   list   the same panel with the same files as a plain list (5,000 rows), in the same page;
// target: tree ≤ 1.5 × list (both draw the rows in view). The same files painted as bare rows
// outside the panel (all of them) are shown beside them for scale. The three alternate which goes
// first; one uncounted round first loads the code.
// Then a second repository with 60,000 staged files and a 10 MB file changed on every line
// (bench/lib/git_big_repo.mjs): the panel's first rows, and the diff pane's first screen after
// "Show anyway", each against its own first screen, taken from the page once painted and drawn
// again as plain elements by React (web/e2e/harness/plain-markup.ts): the same elements, classes,
// attributes and text (header, status line, commit box, section heads, the file rows with their
// badges, folder parts, names and buttons; the diff's head and rows in view) under the same style
// sheets, so both sides create, style, lay out and paint the same screen and the ratio is the
// view's own work (target ≤ 2× each), beside `git status` and `git diff` on the same repository.
// Every side is timed from the start of a frame to the end of its paint, after a collection of
// the garbage of reading the data (timeFirstPaint).
//
//   node bench/git_panel_bench.mjs [runs=7] [files=5000] [large=60000]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Results: bench/results/git_panel.txt.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import {
  checkPageErrors,
  firstRootPath,
  loadLine,
  median,
  runBridgedBench,
  pairRatio,
  recordFigure,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";
import { largeChangeRounds, makeBigRepo } from "./lib/git_big_repo.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const FILES = Number(process.argv[3] ?? 5000);
const LARGE = Number(process.argv[4] ?? 60000);
const fmt = (n) => n.toFixed(1);

function makeRepo() {
  const repo = mkdtempSync(join(tmpdir(), "orvane-git-panel-bench-"));
  const git = (...args) =>
    execFileSync("git", ["-C", repo, ...args], { stdio: "ignore" });
  git("init", "-q", "-b", "main");
  git("config", "user.email", "bench@orvane.test");
  git("config", "user.name", "Bench");
  const paths = [];
  for (let i = 0; i < FILES; i++) {
    const pkg = Math.floor(i / 250);
    const mod = Math.floor(i / 50) % 5;
    paths.push(`pkg${pkg}/src/mod${mod}/file${i % 50}.ts`);
  }
  for (const p of paths) {
    mkdirSync(join(repo, dirname(p)), { recursive: true });
    writeFileSync(join(repo, p), `export const v = ${p.length};\n`);
  }
  git("add", ".");
  git("commit", "-q", "-m", "files");
  for (const p of paths)
    writeFileSync(join(repo, p), `export const v = ${p.length + 1};\n`);
  return repo;
}

const repo = makeRepo();
const big = makeBigRepo({ files: LARGE, mb: 10 });
runBridgedBench({
  results: "git_panel.txt",
  serve: [repo, big],
  harness: ["e2e/harness/git-panel.ts", "GitPanel"],
  body: async ({ pages, openPage, say }) => {
    const runs = { tree: [], list: [], plain: [] };
    const { page, errors } = await openPage();
    const rootPath = await firstRootPath(page, pages.bridge);
    const kinds = ["tree", "list", "plain"];
    for (let run = -1; run < RUNS; run++) {
      const order = kinds.map(
        (_, i) => kinds[(i + Math.max(run, 0)) % kinds.length],
      );
      const got = {};
      for (const kind of order) {
        got[kind] = await page.evaluate(
          ([root, k]) =>
            k === "plain"
              ? window.GitPanel.timePlainList(root)
              : window.GitPanel.timePanel(root, k === "tree"),
          [rootPath, kind],
        );
      }
      checkPageErrors(errors);
      if (run < 0) {
        say(
          `rows painted: tree ${got.tree.rows}, list ${got.list.rows}, bare ${got.plain.rows}`,
        );
        continue;
      }
      for (const kind of kinds) runs[kind].push(got[kind].ms);
      say(
        `run ${run + 1} (${order.join(", ")}): tree ${fmt(got.tree.ms)} ms, list ${fmt(got.list.ms)} ms, bare rows ${fmt(got.plain.ms)} ms`,
      );
    }
    const tree = median(runs.tree);
    const list = median(runs.list);
    const plain = median(runs.plain);
    // each round holds one of each: the ratio is the median of the rounds' own ratios
    const ratio = pairRatio(runs.tree, runs.list);
    const load = loadNow();
    say(
      `median of ${RUNS}: tree ${fmt(tree)} ms, list ${fmt(list)} ms → tree / list ${ratio.toFixed(2)}× (median of the rounds' ratios; target ≤ 1.5×: ${ratio <= 1.5 ? "met" : "NOT met"}); ` +
        `bare rows ${fmt(plain)} ms (tree / bare ${pairRatio(runs.tree, runs.plain).toFixed(2)}×); load ${load}`,
    );
    recordFigure({ figure: "git panel, 5,000 changes: folder tree ÷ the same panel as a list", value: ratio, unit: "×", target: "≤ 1.5×", met: ratio <= 1.5, load });
    const bigRoot = await page.evaluate(
      async ({ url, token }) =>
        (await (await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } })).json()).roots[1].path,
      { url: pages.bridge.url, token: pages.bridge.token },
    );
    await largeChangeRounds({ page, errors, checkPageErrors, root: bigRoot, repo: big, harness: "GitPanel", runs: RUNS, say });
    say(loadLine());
  },
});
