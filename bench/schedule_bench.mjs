// Next runs of 50 cron expressions (10 of them valid but never matching, so each scans its whole
// 527,100 minutes) in headless Chromium, against a bare loop in the same page stepping a Date
// minute by minute over the same five parsed fields with the same day-field rule. Target ≤ 1.5×.
//
//   cd web && node ../bench/schedule_bench.mjs [pairs=7]
//
// Results: bench/results/schedule.txt.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { blankScriptPage, bundleForPage, pairs, pairsLine, recordRatio, report, writeResults } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const PAIRS = Number(process.argv[2] ?? 7);

const MATCHING = [
  "*/15 9-17 * * 1-5", "0 0 13 * 5", "0 0 13 * *", "5/20 * * * *", "0 9 * * 1", "30 6 1 * *", "0 0 1 1 *", "15 14 1 * *",
  "0 22 * * 1-5", "23 0-20/2 * * *", "5 4 * * 0", "0 0,12 1 */2 *", "0 4 8-14 * *", "0 0 1,15 * 3", "*/5 * * * *", "0 12 * * 7",
  "10-20/5,59 8 * * *", "0 0 28 2 *", "0 18 * 12 5", "45 23 31 12 *", "0 8 * 6-8 1-5", "0 3 * * 6", "1 1 1 1 1", "0 0 * * *",
  "59 23 * * *", "0 */3 * * *", "0 9-17 * * 2", "0 0 15 6 *", "30 8 1-7 * 1", "0 10 * 3,6,9,12 *", "7 7 7 7 *", "0 0 28-31 * *",
  "*/30 * * * 6,0", "0 5 * * 1,3,5", "2-4 * * * *", "0 1 10 10 *", "0 0 * 1 0", "20 20 20 * *", "0 6 * * 2-4", "11 11 11 11 *",
];
const NEVER = ["0 0 30 2 *", "0 0 31 4 *", "0 0 31 6 *", "0 0 31 9 *", "0 0 31 11 *", "30 12 30 2 *", "0 0 31 2 *", "*/10 1 30 2 *", "0 9 31 4,6 *", "15 15 31 9,11 *"];
const EXPRS = [...MATCHING, ...NEVER];

const { browser, page } = await blankScriptPage(await bundleForPage(resolve(here, "lib/schedule_page.ts"), "scheduleBench"));
const start = Date.UTC(2026, 2, 4, 10, 0);
await page.evaluate(({ exprs, start }) => {
  const { parseCron, nextCronRun } = window.scheduleBench;
  const crons = exprs.map((e) => parseCron(e));
  if (crons.some((c) => !c)) throw new Error("an expression did not parse");
  window.ours = () => {
    const t = performance.now();
    const out = crons.map((c) => nextCronRun(c, start));
    return { ms: performance.now() - t, out };
  };
  // the bare loop: the same parsed fields, the same rule, one Date stepped a minute at a time
  window.peer = () => {
    const t = performance.now();
    const out = crons.map((c) => {
      const d = new Date(start);
      d.setSeconds(0, 0);
      for (let i = 0; i < 527_100; i++) {
        d.setTime(d.getTime() + 60_000);
        if (!c.minute[d.getMinutes()] || !c.hour[d.getHours()] || !c.month[d.getMonth() + 1]) continue;
        const dom = c.dayOfMonth[d.getDate()] === 1;
        const dow = c.dayOfWeek[d.getDay()] === 1;
        if (c.dayOfMonthStar || c.dayOfWeekStar ? dom && dow : dom || dow) return d.getTime();
      }
      return null;
    });
    return { ms: performance.now() - t, out };
  };
}, { exprs: EXPRS, start });

const r = await pairs(
  PAIRS,
  () => page.evaluate(() => window.ours()),
  () => page.evaluate(() => window.peer()),
);
await browser.close();
if (JSON.stringify(r.lastOurs.out) !== JSON.stringify(r.lastPeer.out)) throw new Error("the two sides found different next runs");
const never = r.lastOurs.out.filter((x) => x === null).length;
if (never !== NEVER.length) throw new Error(`${never} expressions without a next run, expected ${NEVER.length}`);

const { lines, say } = report();
say(pairsLine(`next runs of ${EXPRS.length} cron expressions (${NEVER.length} never matching)`, r, "bare Date loop"));
recordRatio("schedule: cron next runs vs bare Date loop", r, 1.5);
writeResults("schedule.txt", lines);
