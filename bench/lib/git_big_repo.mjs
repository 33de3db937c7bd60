// The large-change repository of the git benchmarks: `files` new files staged (in folders of
// 1,000) and one tracked text file of about `mb` megabytes with every line changed in the work
// tree, so that its diff is about twice as many rows as the file has lines; and git's own times
// for the status and that diff on it.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { median, pairRatio, recordFigure } from "./pages.mjs";
import { loadNow } from "./pairs.mjs";

export const BIG_FILE = "big/data.txt";

const env = { ...process.env, GIT_CONFIG_NOSYSTEM: "1", GIT_CONFIG_GLOBAL: "/dev/null", LC_ALL: "C" };

export function makeBigRepo({ files = 60000, mb = 10 } = {}) {
  const repo = mkdtempSync(join(tmpdir(), "orvane-git-big-bench-"));
  const git = (...args) => execFileSync("git", ["-C", repo, ...args], { stdio: "ignore", env, maxBuffer: 1 << 30 });
  git("init", "-q", "-b", "main");
  git("config", "user.email", "bench@orvane.test");
  git("config", "user.name", "Bench");
  // lines of 60 characters: a file of `mb` MB has mb × 2^20 / 61 lines
  const lines = Math.round((mb * 1024 * 1024) / 2 / 61);
  const text = (tag) => Array.from({ length: lines }, (_, i) => `${tag} ${String(i).padStart(8, "0")} ${"x".repeat(48)}`).join("\n") + "\n";
  mkdirSync(join(repo, "big"));
  writeFileSync(join(repo, BIG_FILE), text("old"));
  git("add", ".");
  git("commit", "-q", "-m", "big file");
  writeFileSync(join(repo, BIG_FILE), text("new"));
  for (let i = 0; i < files; i++) {
    const dir = join(repo, "many", `folder${Math.floor(i / 1000)}`);
    if (i % 1000 === 0) mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, `file${i}.txt`), `${i}\n`);
  }
  git("add", "many");
  return repo;
}

/** git's own median times (ms) on the repository: the status the panel reads and the big file's diff. */
export function gitFigures(repo, runs = 5) {
  const time = (args) => {
    const ms = [];
    let bytes = 0;
    for (let i = 0; i < runs; i++) {
      const t = performance.now();
      bytes = execFileSync("git", ["-C", repo, ...args], { env, maxBuffer: 1 << 30 }).length;
      ms.push(performance.now() - t);
    }
    return { ms: median(ms), bytes };
  };
  return {
    status: time(["status", "--porcelain=v2", "--branch", "-z"]),
    diff: time(["diff", "--no-color", "--", BIG_FILE]),
  };
}

const fmt = (n) => n.toFixed(1);

/**
 * The large-change rounds on the page: the panel (or, with `inWindow`, the whole git window with
 * its source-control pane) painting its first rows of the status, and the big file's diff pane to
 * its first screen after "Show anyway", each against its own first screen (taken from the page
 * once painted) drawn again as plain elements: the same rows, cells and text under the same style
 * sheets, without the view's own work; target: each ≤ 2×, and the diff never drawn whole. git's
 * own times on the same repository are shown beside them.
 */
export async function largeChangeRounds({ page, errors, checkPageErrors, root, repo, harness, inWindow = false, runs, say }) {
  const got = { panel: [], plainRows: [], diff: [], plainDiff: [] };
  let shape = null;
  for (let run = -1; run < runs; run++) {
    const r = await page.evaluate(
      async ([rootPath, name, file, win]) => {
        const h = window[name];
        const panel = win ? await h.timeWindow(rootPath, true) : await h.timePanel(rootPath, false);
        const visible = win ? panel.files : panel.rows;
        const peer = win ? await h.timePlainWindow(true) : await h.timePlainPanel();
        // the file rows the plain side drew
        const plainRows = { ...peer, rows: win ? peer.files : peer.rows };
        const diff = await h.timeDiff(rootPath, file, false);
        const plainDiff = await h.timePlainDiffScreen();
        return { panel, visible, plainRows, diff, plainDiff };
      },
      [root, harness, BIG_FILE, inWindow],
    );
    checkPageErrors(errors);
    if (run < 0) {
      if (r.plainRows.rows !== r.visible || !r.plainRows.same || r.plainDiff.rows !== r.diff.rows || !r.plainDiff.same)
        throw new Error(
          `the plain side drew ${r.plainRows.rows} of ${r.visible} file rows and ${r.plainDiff.rows} of ${r.diff.rows} diff rows` +
            ` (same text: ${r.plainRows.same}, ${r.plainDiff.same})`,
        );
      shape = r;
      continue;
    }
    got.panel.push(r.panel.ms);
    got.plainRows.push(r.plainRows.ms);
    got.diff.push(r.diff.ms);
    got.plainDiff.push(r.plainDiff.ms);
    say(
      `large run ${run + 1}: ${inWindow ? "window" : "panel"} ${fmt(r.panel.ms)} ms vs plain ${fmt(r.plainRows.ms)} ms; ` +
        `diff first screen ${fmt(r.diff.ms)} ms vs plain ${fmt(r.plainDiff.ms)} ms`,
    );
  }
  const figures = gitFigures(repo);
  const m = Object.fromEntries(Object.entries(got).map(([k, v]) => [k, median(v)]));
  // each run holds one of each: the ratios are the medians of the runs' own ratios
  const rowsRatio = pairRatio(got.panel, got.plainRows);
  const diffRatio = pairRatio(got.diff, got.plainDiff);
  const load = loadNow();
  const where = inWindow ? "git window's source-control pane" : "git panel";
  recordFigure({ figure: `${where}, 60,000 changes: first rows ÷ its first screen as plain elements`, value: rowsRatio, unit: "×", target: "≤ 2×", met: rowsRatio <= 2, load });
  recordFigure({ figure: `${where}, 10 MB diff: first screen ÷ that screen as plain elements`, value: diffRatio, unit: "×", target: "≤ 2×", met: diffRatio <= 2, load });
  say(
    `60,000 changes: the ${inWindow ? "window's source-control pane" : "panel"} drew ${shape.visible} file rows; median ${fmt(m.panel)} ms against ` +
      `${fmt(m.plainRows)} ms for its first screen as plain elements → ${rowsRatio.toFixed(2)}× (target ≤ 2×: ${rowsRatio <= 2 ? "met" : "NOT met"}); ` +
      `git status ${fmt(figures.status.ms)} ms (${figures.status.bytes} bytes)`,
  );
  say(
    `${(figures.diff.bytes / 1048576).toFixed(1)} MB diff (${shape.diff.lines} lines, "Show anyway" offered: ${shape.diff.offered ? "yes" : "no"}): ` +
      `first screen ${shape.diff.rows} rows drawn (never the whole diff: ${shape.diff.rows < shape.diff.lines ? "yes" : "NO"}); median ${fmt(m.diff)} ms against ` +
      `${fmt(m.plainDiff)} ms for that screen as plain elements → ${diffRatio.toFixed(2)}× (target ≤ 2×: ${diffRatio <= 2 ? "met" : "NOT met"}); ` +
      `git diff ${fmt(figures.diff.ms)} ms`,
  );
}
