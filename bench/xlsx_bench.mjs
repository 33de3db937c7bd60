// The workbook viewer on a large sheet: an .xlsx of 100,000 rows × 10 columns (numbers, text, dates
// and amounts with number formats, written by ExcelJS) opened in headless Chromium through the real
// local bridge, from the open (the file read through the bridge) to the first painted table, against
// Debian's xlsx2csv converting the same sheet to CSV in the same run (the whole process: start,
// read, write, exit). Target: ratio 1.0 or less.
//
//   node bench/xlsx_bench.mjs [runs=5] [rows=100000]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Figures per run:
//   first   open → the first frame painted with the table's rows (the viewer reads the first rows
//           of each sheet and shows them before it reads the rest of the workbook);
//   read    open → the file's contents in the page (the bridge's share of first);
//   all     open → every shown row painted, the whole sheet read (10,000 rows of a 10-column sheet,
//           added slice by slice, a slice after each paint);
//   peer    xlsx2csv's wall-clock time for the same file.
// One uncounted opening first loads the viewer's code (as the file viewer's bundle is loaded once
// per window). Results: bench/results/xlsx.txt.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  checkPageErrors,
  median,
  requireWeb,
  runBridgedBench,
} from "./lib/pages.mjs";

const ExcelJS = requireWeb("exceljs");

const RUNS = Number(process.argv[2] ?? 5);
const ROWS = Number(process.argv[3] ?? 100_000);
const fmt = (n) => n.toFixed(0);

/** A sheet like an export of orders: id, customer, region, date, quantity, price, amount, status, note, score. */
async function generate(file) {
  const wb = new ExcelJS.stream.xlsx.WorkbookWriter({
    filename: file,
    useSharedStrings: true,
    useStyles: true,
  });
  const ws = wb.addWorksheet("Orders");
  ws.columns = [
    { header: "Order", key: "id" },
    { header: "Customer", key: "customer" },
    { header: "Region", key: "region" },
    { header: "Date", key: "date", style: { numFmt: "yyyy-mm-dd" } },
    { header: "Qty", key: "qty" },
    { header: "Price", key: "price", style: { numFmt: "#,##0.00" } },
    { header: "Amount", key: "amount", style: { numFmt: "#,##0.00" } },
    { header: "Status", key: "status" },
    { header: "Note", key: "note" },
    { header: "Score", key: "score", style: { numFmt: "0.0%" } },
  ];
  const regions = ["North", "South", "East", "West", "Central"];
  const statuses = ["open", "paid", "shipped", "returned"];
  for (let i = 1; i < ROWS; i++) {
    const qty = (i % 17) + 1;
    const price = ((i * 7919) % 10_000) / 100;
    ws.addRow({
      id: 100_000 + i,
      customer: `Customer ${i % 4999}`,
      region: regions[i % regions.length],
      date: new Date(Date.UTC(2020, 0, 1) + (i % 1500) * 86_400_000),
      qty,
      price,
      amount: qty * price,
      status: statuses[i % statuses.length],
      note: `order ${i} of batch ${Math.floor(i / 100)}`,
      score: (i % 1000) / 1000,
    }).commit();
  }
  await ws.commit();
  await wb.commit();
}

/** xlsx2csv's wall-clock milliseconds for converting `file` (the whole process). */
function xlsx2csv(file, out) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync("xlsx2csv", [file, out], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error(`xlsx2csv failed: ${r.stderr}`);
  return ms;
}

const scratch = mkdtempSync(join(tmpdir(), "orvane-xlsx-bench-"));
const folder = join(scratch, "ws");
mkdirSync(folder);
const file = join(folder, "orders.xlsx");
const made = Date.now();
await generate(file);
runBridgedBench({
  results: "xlsx.txt",
  serve: [folder],
  remove: [scratch],
  harness: ["e2e/harness/office-viewers.ts", "Office"],
  body: async ({ openPage, say }) => {
    say(
      `sheet: ${ROWS} rows × 10 columns, ${(statSync(file).size / 1e6).toFixed(1)} MB (generated in ${((Date.now() - made) / 1000).toFixed(1)} s)`,
    );
    const results = { first: [], read: [], all: [], peer: [] };
    for (let run = -1; run < RUNS; run++) {
      const { page, errors } = await openPage();
      const t = await page.evaluate(
        ([root, rel]) => window.Office.timeWorkbook(root, rel),
        [folder, "orders.xlsx"],
      );
      const head = await page.evaluate(() =>
        [...document.querySelectorAll(".orv-fv__sheetrows tr")]
          .slice(0, 2)
          .map((tr) => tr.textContent),
      );
      const note = await page.evaluate(
        () => document.querySelector(".orv-fv__note")?.textContent ?? "",
      );
      await page.close();
      checkPageErrors(errors);
      const peer = xlsx2csv(file, join(scratch, "orders.csv"));
      if (run < 0) {
        say(`first rows: ${head.join(" / ")}`);
        say(`note: ${note}`);
        continue;
      }
      results.first.push(t.firstTableMs);
      results.read.push(t.readMs);
      results.all.push(t.allRowsMs);
      results.peer.push(peer);
      say(
        `run ${run + 1}: first table ${fmt(t.firstTableMs)} ms (read ${fmt(t.readMs)} ms), all ${t.rowsOut} rows ${fmt(t.allRowsMs)} ms; xlsx2csv ${fmt(peer)} ms; ratio ${(t.firstTableMs / peer).toFixed(2)}`,
      );
    }
    const csvLines =
      readFileSync(join(scratch, "orders.csv"), "utf8").split("\n").length - 1;
    const first = median(results.first);
    const peer = median(results.peer);
    say(
      `median of ${RUNS}: first table ${fmt(first)} ms (read ${fmt(median(results.read))} ms), all rows ${fmt(median(results.all))} ms; ` +
        `xlsx2csv ${fmt(peer)} ms (${csvLines} CSV lines); ratio ${(first / peer).toFixed(2)} (target ≤ 1.0: ${first <= peer ? "met" : "NOT met"})`,
    );
  },
});
