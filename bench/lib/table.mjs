// Writes table.md beside the figures the benchmarks recorded (bench/results/figures.tsv): every
// figure against its target, with the load average it was measured at; the benchmarks named after
// the file (as "name (status N)") are listed as failed above it.
//   node bench/lib/table.mjs <figures.tsv> [failed...]
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const file = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), "../results/figures.tsv"));
const dir = dirname(file);
let rows = [];
try {
  rows = readFileSync(file, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((l) => l.split("\t"));
} catch {
  // nothing recorded yet
}
const failed = process.argv.slice(3);
const cell = (s) => (s ?? "").replace(/\|/g, "\\|");
const out = [
  "# Benchmark figures",
  "",
  `Written ${new Date().toISOString().slice(0, 19)}Z from figures.tsv; each benchmark's own report is beside this file.`,
  "",
];
if (failed.length) out.push(`Failed in the last run: ${failed.join(", ")}.`, "");
out.push(
  "| Benchmark | Figure | Value | Target | Verdict | Load (1, 5, 15 min) | Measured |",
  "|---|---|---|---|---|---|---|",
);
for (const [bench, figure, value, target, verdict, load, when] of rows)
  out.push(`| ${[bench, figure, value, target || "—", verdict || "—", load, when].map(cell).join(" | ")} |`);
const met = rows.filter((r) => r[4] === "met").length;
const missed = rows.filter((r) => r[4] === "NOT met").length;
out.push("", `${rows.length} figures: ${met} targets met, ${missed} not met, ${rows.length - met - missed} without a target.`);
writeFileSync(join(dir, "table.md"), out.join("\n") + "\n");
console.log(`figures table: ${join(dir, "table.md")} (${rows.length} figures; ${met} met, ${missed} not met)`);
