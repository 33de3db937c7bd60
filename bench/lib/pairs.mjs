// What every ratio of the benchmarks is made of: interleaved pairs (ours, then the peer, then ours
// again...), the ratio of each pair, and the median of those ratios, with the machine's load
// average read beside it; and the figures table (bench/results/figures.tsv, or ORVANE_BENCH_FIGURES) that `make bench`
// turns into bench/results/table.md.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// A test of the runner asks for a broken driver: it fails before it measures anything, as a
// driver that crashed would.
if (process.env.ORVANE_BENCH_CRASH === "1") {
  console.error("ORVANE_BENCH_CRASH=1: this driver fails on purpose");
  process.exit(70);
}

export const resultsDir = resolve(
  dirname(fileURLToPath(import.meta.url)),
  "../results",
);

/** The median: the middle value, or the mean of the two middle values. */
const middle = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** The 1-, 5- and 15-minute load averages, as "1.23 0.98 0.70". */
export const loadNow = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(" ");

/**
 * Runs `ours` and `peer` (each answering the milliseconds of what it measured, or an object with
 * `ms`) in `count` interleaved pairs after `warmup` uncounted ones: ours, peer, ours, peer... so
 * that drift of the machine moves both sides of a pair alike. Answers the medians of each side, the
 * median of the per-pair ratios (ours / peer), every pair, the load average before and after, and
 * each side's last answer (`lastOurs`, `lastPeer`) for what it reported besides its time.
 */
export async function pairs(count, ours, peer, { warmup = 1 } = {}) {
  const ms = (r) => (typeof r === "number" ? r : r.ms);
  let lastOurs;
  let lastPeer;
  for (let i = 0; i < warmup; i++) {
    lastOurs = await ours(-1);
    lastPeer = await peer(-1);
  }
  const loadBefore = loadNow();
  const a = [];
  const b = [];
  for (let i = 0; i < count; i++) {
    lastOurs = await ours(i);
    lastPeer = await peer(i);
    a.push(ms(lastOurs));
    b.push(ms(lastPeer));
  }
  const ratios = a.map((x, i) => x / b[i]);
  return {
    ours: middle(a),
    peer: middle(b),
    ratio: middle(ratios),
    ratios,
    oursRuns: a,
    peerRuns: b,
    count,
    load: `${loadBefore} → ${loadNow()}`,
    lastOurs,
    lastPeer,
  };
}

/** The median of the per-round ratios a[i] ÷ b[i] of two sides timed in the same rounds. */
export const pairRatio = (a, b) => middle(a.map((x, i) => x / b[i]));

const f1 = (n) => (Number.isFinite(n) ? n.toFixed(1) : String(n));

/**
 * One report line for a pairs result: "<label>: ours X ms, <peerName> Y ms, ratio R× (median of N
 * interleaved pairs; load ...)".
 */
export function pairsLine(label, r, peerName = "peer") {
  return (
    `${label}: ours ${f1(r.ours)} ms, ${peerName} ${f1(r.peer)} ms, ratio ${r.ratio.toFixed(2)}× ` +
    `(median of ${r.count} interleaved pairs: ${r.ratios.map((x) => x.toFixed(2)).join(" ")}; load ${r.load})`
  );
}

/** The benchmark's name in the figures table: ORVANE_BENCH_NAME (bench/run.sh sets it), else the script's. */
export const benchName = () =>
  process.env.ORVANE_BENCH_NAME ||
  basename(process.argv[1] ?? "bench").replace(/\.(mjs|js)$/, "");

/**
 * Records one figure for the table: `figure` (what is measured), `value` with its `unit`, the
 * `target` as text ("≤ 3×"; "" when there is none), whether it is `met` (true, false, or null for
 * a figure without a target) and the load average. A later figure of the same name and benchmark
 * takes the place of an earlier one.
 */
export function recordFigure({ figure, value, unit = "", target = "", met = null, load = loadNow() }) {
  const file = process.env.ORVANE_BENCH_FIGURES || join(resultsDir, "figures.tsv");
  mkdirSync(dirname(file), { recursive: true });
  const bench = benchName();
  const clean = (s) => String(s).replace(/[\t\n]/g, " ");
  // A number that is not finite was not measured (a step that failed or timed out): the row says
  // so and counts against its target, rather than showing "NaN" as if it were a figure.
  const measured = value !== undefined && value !== null && (typeof value !== "number" || Number.isFinite(value));
  const shown = !measured ? "not measured" : typeof value === "number" ? `${Math.abs(value) >= 100 ? value.toFixed(0) : value.toFixed(2)}${unit}` : `${value}${unit}`;
  const verdict = !measured ? (target ? "NOT met" : "") : met === null ? "" : met ? "met" : "NOT met";
  const row = [bench, figure, shown, target, verdict, load, new Date().toISOString().slice(0, 19) + "Z"]
    .map(clean)
    .join("\t");
  let kept = [];
  try {
    kept = readFileSync(file, "utf8")
      .split("\n")
      .filter((l) => l && !l.startsWith(`${clean(bench)}\t${clean(figure)}\t`));
  } catch {
    // no table yet
  }
  writeFileSync(file, kept.concat(row).join("\n") + "\n");
}

/** Records a ratio figure from a pairs result against an upper bound (`max`, e.g. 3 for "≤ 3×"). */
export function recordRatio(figure, r, max) {
  recordFigure({
    figure,
    value: r.ratio,
    unit: "×",
    target: max == null ? "" : `≤ ${max}×`,
    met: max == null ? null : r.ratio <= max,
    load: r.load,
  });
}
