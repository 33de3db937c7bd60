// The workbook viewer on a large sheet: an .xlsx of 100,000 rows × 10 columns (numbers, text, dates
// and amounts with number formats, written by ExcelJS) opened in headless Chromium through the real
// local bridge, from the open (the file read through the bridge) to the first painted table, against
// Debian's xlsx2csv converting the same rows to CSV in the same run (the whole process: start,
// read, write, exit): a workbook holding just the rows the viewer shows (its first 10,000, the same
// columns and data). Target: ratio 1.0 or less. Beside it, without a target: the viewer's whole
// read (every shown row painted, all 100,000 rows read) against xlsx2csv converting the whole
// sheet; both read every row, xlsx2csv writes them all while the viewer shows 10,000.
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
//   peer    xlsx2csv's wall-clock time for a workbook of the rows shown;
//   whole   xlsx2csv's wall-clock time for the whole file.
// Each run is one interleaved pair (the viewer, then xlsx2csv); the ratios are the medians of the
// runs' own ratios.
// One uncounted opening first loads the viewer's code (as the file viewer's bundle is loaded once
// per window). Results: bench/results/xlsx.txt.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  checkPageErrors,
  median,
  recordFigure,
  requireWeb,
  runBridgedBench,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const ExcelJS = requireWeb("exceljs");

const RUNS = Number(process.argv[2] ?? 5);
const ROWS = Number(process.argv[3] ?? 100_000);
const fmt = (n) => n.toFixed(0);

/** A sheet like an export of orders: id, customer, region, date, quantity, price, amount, status, note, score. */
async function generate(file, rows = ROWS) {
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
  for (let i = 1; i < rows; i++) {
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
    const results = { first: [], read: [], all: [], peer: [], whole: [], ratio: [], wholeRatio: [] };
    const shownFile = join(scratch, "shown.xlsx");
    let shownRows = 0;
    const loadBefore = loadNow();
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
      if (run < 0) {
        // the peer's workbook: the rows the viewer shows, as generated for the whole sheet
        shownRows = t.rowsOut;
        await generate(shownFile, shownRows);
      }
      const peer = xlsx2csv(shownFile, join(scratch, "shown.csv"));
      const whole = xlsx2csv(file, join(scratch, "orders.csv"));
      if (run < 0) {
        say(`first rows: ${head.join(" / ")}`);
        say(`note: ${note}`);
        continue;
      }
      results.first.push(t.firstTableMs);
      results.read.push(t.readMs);
      results.all.push(t.allRowsMs);
      results.peer.push(peer);
      results.whole.push(whole);
      results.ratio.push(t.firstTableMs / peer);
      results.wholeRatio.push(t.allRowsMs / whole);
      say(
        `run ${run + 1}: first table ${fmt(t.firstTableMs)} ms (read ${fmt(t.readMs)} ms), all ${t.rowsOut} rows ${fmt(t.allRowsMs)} ms; ` +
          `xlsx2csv of the ${shownRows} rows shown ${fmt(peer)} ms (ratio ${(t.firstTableMs / peer).toFixed(2)}), of the whole sheet ${fmt(whole)} ms`,
      );
    }
    const csvLines =
      readFileSync(join(scratch, "orders.csv"), "utf8").split("\n").length - 1;
    const first = median(results.first);
    const ratio = median(results.ratio);
    const wholeRatio = median(results.wholeRatio);
    const load = `${loadBefore} → ${loadNow()}`;
    say(
      `median of ${RUNS}: first table ${fmt(first)} ms (read ${fmt(median(results.read))} ms), all rows ${fmt(median(results.all))} ms; ` +
        `xlsx2csv of the ${shownRows} rows shown ${fmt(median(results.peer))} ms; ratio ${ratio.toFixed(2)} (median of ${RUNS} pairs; target ≤ 1.0: ${ratio <= 1 ? "met" : "NOT met"}); load ${load}`,
    );
    say(
      `whole sheet: the viewer's whole read (all ${ROWS} rows read, ${shownRows} shown) ${fmt(median(results.all))} ms against xlsx2csv writing all ${csvLines} CSV lines ${fmt(median(results.whole))} ms: ${wholeRatio.toFixed(2)}×`,
    );
    recordFigure({ figure: `xlsx first table ÷ xlsx2csv of the ${shownRows} rows shown`, value: ratio, unit: "×", target: "≤ 1×", met: ratio <= 1, load });
    recordFigure({ figure: `xlsx whole read (${ROWS} rows read, ${shownRows} shown) ÷ xlsx2csv of the whole sheet`, value: wholeRatio, unit: "×", load });
  },
});
