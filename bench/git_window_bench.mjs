// The git window on the generated benchmark repository (bench/lib/git_repo.sh) cut to 400
// commits: its graph read through the real local bridge in headless Chromium, then
//   window  the whole git window mounted on it (header, sidebar, the commit rows in view with their
//           graph cells and labels, the source-control pane) to the frame after its first paint,
//   plain   the same first screen, taken from the page once the window painted it, drawn again as
//           plain elements by React (web/e2e/harness/plain-markup.ts): the same elements,
//           classes, attributes and text under the same style sheets, so the same rows and cells
//           are created, styled, laid out and painted, with none of the window's own work (its
//           state, queries, graph layout, components); the ratio is what the window adds;
// target: window ≤ 1.5 × plain, the median of interleaved pairs' ratios (window, then plain); one
// uncounted pair first loads the code and checks that the plain side drew the window's rows and
// text. The commit subjects alone as bare rows are shown beside for scale.
// Then a second repository with 60,000 staged files and a 10 MB file changed on every line
// (bench/lib/git_big_repo.mjs): the window with its source-control pane to its first file rows,
// and the diff pane's first screen after "Show anyway", each against its own first screen drawn
// as plain elements the same way (target ≤ 2× each), beside `git status` and `git diff` on the
// same repository. Every side is timed from the start of a frame to the end of its paint, after a
// collection of the garbage of reading the data (timeFirstPaint), so that neither is charged the
// wait for the display's next frame.
//
//   node bench/git_window_bench.mjs [runs=7] [commits=400] [large=60000]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout;
// the repository's driver is BUILD/bench/orvane_git_bench (BUILD default build).
// Results: bench/results/git_window.txt.
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import {
  checkPageErrors,
  firstRootPath,
  loadLine,
  median,
  pairs,
  pairsLine,
  recordRatio,
  runBridgedBench,
} from "./lib/pages.mjs";
import { largeChangeRounds, makeBigRepo } from "./lib/git_big_repo.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 7);
const COMMITS = Number(process.argv[3] ?? 400);
const LARGE = Number(process.argv[4] ?? 60000);
const fmt = (n) => n.toFixed(1);

function makeRepo() {
  const work = mkdtempSync(join(tmpdir(), "orvane-git-window-bench-"));
  const repo = join(work, "repo");
  const driver = resolve(
    here,
    "..",
    process.env.BUILD ?? "build",
    "bench/orvane_git_bench",
  );
  execFileSync(
    "bash",
    [
      "-c",
      `source "${here}/lib/git_repo.sh" && make_bench_repo "$1" "$2" 200 ${COMMITS} 12 6`,
      "bench",
      driver,
      repo,
    ],
    {
      stdio: "inherit",
      env: {
        ...process.env,
        GIT_CONFIG_NOSYSTEM: "1",
        GIT_CONFIG_GLOBAL: "/dev/null",
      },
    },
  );
  return { work, repo };
}

const { work, repo } = makeRepo();
const big = makeBigRepo({ files: LARGE, mb: 10 });
runBridgedBench({
  results: "git_window.txt",
  serve: [repo, big],
  remove: [work, big],
  harness: ["e2e/harness/git-window.ts", "GitWindow"],
  body: async ({ pages, openPage, say }) => {
    const { page, errors } = await openPage();
    const rootPath = await firstRootPath(page, pages.bridge);
    const time = (kind, limit) =>
      page.evaluate(
        ([root, k, n]) =>
          k === "plain"
            ? window.GitWindow.timePlainWindow(false)
            : k === "bare"
              ? window.GitWindow.timePlainList(root, n ?? Infinity)
              : window.GitWindow.timeWindow(root),
        [rootPath, kind, limit],
      );
    // the window's own first screen, taken once painted, is what the plain side draws
    const first = await time("window");
    checkPageErrors(errors);
    const shown = first.rows;
    const peer = await time("plain");
    if (peer.rows !== shown || !peer.same)
      throw new Error(`the plain side drew ${peer.rows} commit rows of the window's ${shown}, ${peer.same ? "the same" : "not the same"} text`);
    let plainRows = 0;
    const bare = [];
    const r = await pairs(
      RUNS,
      async () => (await time("window")).ms,
      async () => {
        const got = await time("plain");
        plainRows = got.rows;
        bare.push((await time("bare", shown)).ms);
        return got.ms;
      },
    );
    checkPageErrors(errors);
    say(`rows: the window draws ${shown} of ${COMMITS} (with their graph cells; the rest as they scroll into view), plain ${plainRows}, with the same text`);
    say(`${pairsLine(`${COMMITS}-commit graph, window against its first screen as plain elements (${plainRows} commit rows)`, r, "plain")}; target ≤ 1.5×: ${r.ratio <= 1.5 ? "met" : "NOT met"}`);
    say(`for scale: the ${shown} subjects alone as bare rows, median ${fmt(median(bare))} ms`);
    recordRatio(`git window, ${COMMITS} commits: window ÷ its first screen as plain elements (${plainRows} rows)`, r, 1.5);
    const bigRoot = await page.evaluate(
      async ({ url, token }) =>
        (await (await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } })).json()).roots[1].path,
      { url: pages.bridge.url, token: pages.bridge.token },
    );
    await largeChangeRounds({ page, errors, checkPageErrors, root: bigRoot, repo: big, harness: "GitWindow", inWindow: true, runs: RUNS, say });
    say(loadLine());
  },
});
