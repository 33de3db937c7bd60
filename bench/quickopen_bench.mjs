// Quick open per keystroke over a 100,000-file workspace, against a plain in-memory matcher over
// the same paths in the same page (as quick open keeps its list in memory), and, as a cold second
// line, `fzf --filter` started per key.
//
//   cd web && node scripts/gen-commands.mjs && npx next build --webpack
//   node ../bench/quickopen_bench.mjs [files=100000] [runs=3]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Generates a workspace under the system's temporary folder (removed afterwards): 12 areas of 30
// projects of 20 topics, 60 % notes and 40 % other files (pictures, PDFs, text, code, sheets)
// spread over them. Starts the real local bridge on it, serves the static export with
// e2e/serve.mjs and opens the workspace in Chromium (/usr/bin/chromium). Figures:
//   first open  Ctrl+O → the 50 newest painted (the listings already loaded; the first opening
//               prepares every entry);
//   keystroke   a key typed into quick open (its key-down) → the ranked rows painted, for every
//               prefix of a few queries, typed RUNS times;
//   peer        right after each keystroke, in the same page: the same prefix ranked by a plain
//               fuzzy matcher over the same relative paths already in memory (letters in order,
//               case-insensitive, scored by how tight and how early the match is, as fzf does),
//               the best 50 painted as plain rows; keystroke and peer form one interleaved pair;
//   fzf (cold)  `fzf --filter <prefix>` over the same relative paths, one line each, run once per
//               prefix of the same queries RUNS times, in this same run (its start-up included,
//               as a keystroke of a picker that starts fzf per key pays it; output discarded).
// The ratio is the median of the per-key ratios keystroke ÷ peer (the target is 1.5× or less);
// the fzf ratio is a second line, medians over medians, for what a per-key process costs.
import { spawnSync } from "node:child_process";
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { loadLine, pct, recordFigure, startPages, upperMedian as median } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const FILES = Number(process.argv[2] ?? 100000);
const RUNS = Number(process.argv[3] ?? 3);
// a name, a fuzzy path, a word inside many names, and letters of a deep path in order
const QUERIES = ["quarterly", "plnrev", "notes", "ar3pr12dsg"];

const WORDS = ["plan", "review", "notes", "meeting", "design", "budget", "report", "quarterly", "draft", "ideas", "research", "summary", "roadmap", "journal", "retro", "spec", "interview", "proposal", "invoice", "diagram"];
const FILE_EXTS = ["png", "pdf", "txt", "ts", "csv", "jpg", "json", "xlsx"];

/** Writes the workspace; answers every relative path, notes and files alike. */
function generate(folder, count) {
  const dirs = [];
  for (let a = 1; a <= 12; a++)
    for (let b = 1; b <= 30; b++) for (let c = 1; c <= 20; c++) dirs.push(`Area ${a}/Project ${b}/Topic ${c}`);
  for (const d of dirs) mkdirSync(join(folder, d), { recursive: true });
  const paths = [];
  for (let i = 0; i < count; i++) {
    const d = dirs[(i * 7919) % dirs.length];
    const w1 = WORDS[i % WORDS.length];
    const w2 = WORDS[Math.floor(i / WORDS.length) % WORDS.length];
    const stem = `${w1} ${w2} ${i}`;
    const rel = i % 5 < 3 ? `${d}/${stem}.md` : `${d}/${w1}-${w2}-${i}.${FILE_EXTS[i % FILE_EXTS.length]}`;
    writeFileSync(join(folder, rel), rel.endsWith(".md") ? `# ${stem}\n` : "");
    paths.push(rel);
  }
  return paths;
}

const prefixes = (q) => Array.from({ length: q.length }, (_, i) => q.slice(0, i + 1));

function fzfTimes(pathsFile) {
  const out = [];
  for (let run = 0; run < RUNS; run++)
    for (const q of QUERIES)
      for (const p of prefixes(q)) {
        const input = openSync(pathsFile, "r");
        const t0 = process.hrtime.bigint();
        const r = spawnSync("fzf", ["--filter", p], { stdio: [input, "ignore", "inherit"] });
        const ms = Number(process.hrtime.bigint() - t0) / 1e6;
        closeSync(input);
        if (r.error) throw r.error;
        out.push(ms);
      }
  return out;
}

const scratch = mkdtempSync(join(tmpdir(), "orvane-qopen-bench-"));
const folder = join(scratch, "ws");
mkdirSync(folder);
const made = Date.now();
const paths = generate(folder, FILES);
const pathsFile = join(scratch, "paths.txt");
writeFileSync(pathsFile, paths.join("\n") + "\n");
console.log(`${FILES} files (${paths.filter((p) => p.endsWith(".md")).length} notes), generated in ${((Date.now() - made) / 1000).toFixed(0)} s`);

const { origin, bridge, browser, stop } = await startPages([folder], ["--no-sandbox", "--disable-gpu"]);
try {
  await new Promise((r) => setTimeout(r, 300));
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(
    ([conn, root]) => {
      if (window !== window.top) return;
      localStorage.setItem("orvane:bridge", conn);
      localStorage.setItem("orvane:workspace-root", root);
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      // every key-down typed into quick open → the next paint after the rows it ranked
      window.__lat = [];
      const afterPaint = (start) =>
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => window.__lat.push(performance.now() - start);
          ch.port2.postMessage(0);
        });
      let keyAt = null;
      window.addEventListener("keydown", (e) => (keyAt = e.target instanceof HTMLInputElement && e.target.closest(".orv-qopen") ? e.timeStamp : null), true);
      window.addEventListener("input", () => keyAt != null && afterPaint(keyAt), true);
    },
    [JSON.stringify({ url: bridge.url, token: bridge.token }), folder],
  );
  await page.goto(`${origin}/`);
  await page.locator(".orv-sidebar .orv-page").first().waitFor({ timeout: 120_000 });
  // both listings answered
  await page.waitForFunction(
    () => ["/api/notes?", "/api/files?"].every((p) => performance.getEntriesByType("resource").some((e) => e.name.includes(p) && e.responseEnd > 0)),
    null,
    { timeout: 120_000 },
  );
  await page.waitForTimeout(500);
  // the peer's list: the same relative paths, in memory in the page
  await page.evaluate((all) => {
    window.__peerPaths = all;
    window.__peerRank = (query) => {
      const q = query.toLowerCase();
      const found = [];
      for (const path of window.__peerPaths) {
        const p = path.toLowerCase();
        let at = -1;
        let first = -1;
        let gaps = 0;
        for (const ch of q) {
          const next = p.indexOf(ch, at + 1);
          if (next < 0) {
            at = -2;
            break;
          }
          if (first < 0) first = next;
          else gaps += next - at - 1;
          at = next;
        }
        if (at === -2) continue;
        found.push([gaps * 4 + first / 16 + p.length / 256, path]);
      }
      found.sort((a, b) => a[0] - b[0]);
      return found.slice(0, 50).map((f) => f[1]);
    };
    // ranks `query` and paints its best 50 as plain rows; answers the ms to the paint
    window.__peerKey = (query) =>
      new Promise((res) => {
        const t0 = performance.now();
        const rows = window.__peerRank(query);
        let box = document.getElementById("peer-rows");
        if (!box) {
          box = document.createElement("div");
          box.id = "peer-rows";
          box.style.cssText = "position:fixed;right:0;top:0;width:420px;height:100vh;overflow:hidden;background:#fff;font:13px sans-serif;z-index:9999";
          document.body.append(box);
        }
        box.replaceChildren(
          ...rows.map((r) => {
            const row = document.createElement("div");
            row.style.cssText = "height:28px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis";
            row.textContent = r;
            return row;
          }),
        );
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => res({ ms: performance.now() - t0, rows: rows.length });
          ch.port2.postMessage(0);
        });
      });
  }, paths);
  const loadBefore = loadNow();

  const opens = [];
  const keys = [];
  const peers = [];
  const ratios = [];
  for (let run = -1; run < RUNS; run++) {
    const t0 = await page.evaluate(() => performance.now());
    await page.keyboard.press("Control+o");
    await page.locator(".orv-qopen .orv-qopen__row").first().waitFor();
    const opened = await page.evaluate(
      () => new Promise((res) => requestAnimationFrame(() => setTimeout(() => res(performance.now()), 0))),
    );
    const rows = await page.locator(".orv-qopen .orv-qopen__row").count();
    if (rows !== 50) throw new Error(`quick open shows ${rows} rows, not 50`);
    if (run >= 0) opens.push(opened - t0);
    const input = page.locator(".orv-qopen .orv-palette__input");
    for (const q of QUERIES) {
      await input.fill("");
      await page.waitForTimeout(50);
      await page.evaluate(() => (window.__lat = []));
      const peerLat = [];
      for (let i = 0; i < q.length; i++) {
        await page.keyboard.type(q[i]);
        await page.waitForFunction((n) => window.__lat.length >= n, i + 1);
        // the pair's other half: the same prefix, the plain matcher, painted
        peerLat.push((await page.evaluate((prefix) => window.__peerKey(prefix), q.slice(0, i + 1))).ms);
      }
      const lat = await page.evaluate(() => window.__lat);
      if (run >= 0) {
        peers.push(...peerLat);
        ratios.push(...lat.map((x, i) => x / peerLat[i]));
      }
      const first = await page.locator(".orv-qopen .orv-qopen__row .orv-qopen__name").first().textContent();
      if (run >= 0) keys.push(...lat);
      if (run === 0) console.log(`  "${q}": ${lat.map((x) => x.toFixed(1)).join(", ")} ms per key; first row "${first}"`);
    }
    await page.keyboard.press("Escape");
    await page.locator(".orv-qopen").waitFor({ state: "detached" });
    await page.evaluate(() => document.getElementById("peer-rows")?.remove());
  }
  const load = `${loadBefore} → ${loadNow()}`;
  const fzf = fzfTimes(pathsFile);
  const mKey = median(keys);
  const mFzf = median(fzf);
  console.log(`\nquick open over ${FILES} files, ${RUNS} runs of ${QUERIES.length} queries (${keys.length} keystrokes):`);
  console.log(`  first open (Ctrl+O → 50 newest painted): median ${median(opens).toFixed(1)} ms`);
  console.log(`  keystroke → ranked rows painted: median ${mKey.toFixed(1)} ms, p90 ${pct(keys, 90).toFixed(1)} ms`);
  const ratio = median(ratios);
  console.log(`  plain in-memory matcher over the same paths, 50 rows painted: median ${median(peers).toFixed(1)} ms, p90 ${pct(peers, 90).toFixed(1)} ms`);
  console.log(`  ratio keystroke / in-memory matcher: ${ratio.toFixed(2)}× (median of ${ratios.length} per-key pairs; target ≤ 1.5×) ${ratio <= 1.5 ? "OK" : "OVER"}; load ${load}`);
  console.log(`  cold: fzf --filter started per key on the same paths (fzf ${spawnSync("fzf", ["--version"]).stdout.toString().trim()}): median ${mFzf.toFixed(1)} ms, p90 ${pct(fzf, 90).toFixed(1)} ms; ratio keystroke / fzf ${(mKey / mFzf).toFixed(2)}×`);
  console.log(`  ${loadLine()}`);
  recordFigure({ figure: `quick open keystroke ÷ in-memory matcher, ${FILES} files`, value: ratio, unit: "×", target: "≤ 1.5×", met: ratio <= 1.5, load });
  recordFigure({ figure: `quick open keystroke ÷ fzf --filter per key (cold), ${FILES} files`, value: mKey / mFzf, unit: "×", load });
} finally {
  await stop();
  rmSync(scratch, { recursive: true, force: true });
}
