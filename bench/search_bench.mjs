// The workspace search in headless Chromium through the real local bridge (its hits ranked by the
// back end's full-text index), against a plain in-memory search over the same note texts in the
// same page (the floor of a search that already holds every text), and, as a cold second line,
// ripgrep started per key on the same files.
//
//   cd web && node scripts/gen-commands.mjs && npx next build --webpack
//   node ../bench/search_bench.mjs [notes=20000] [large=250000] [runs=3]   (large=0 skips it)
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// For each size, a workspace of that many notes (about 700 bytes each: front matter, a heading and
// four paragraphs of workaday words, in 100 folders) is generated under the system's temporary
// folder (removed afterwards), the real bridge serves it and the page opens it. Figures:
//   open       Ctrl+Shift+F pressed → the modal painted;
//   first      the first search request: asked → last byte (the back end reads its index, or
//              builds it on a first use);
//   index      that request's last byte → the first hits painted for a query typed at once;
//   keystroke  on the loaded index, each key of a few words typed one by one → the hits of that
//              prefix painted (the search over every note and the list's render);
//   peer       right after each keystroke, in the same page: the same prefix looked for in every
//              note's text, held lower-cased in memory (fetched once from the same bridge's scan),
//              counting its occurrences per note as `rg -i -c -F` does, and as many hit rows as
//              the search painted for that prefix drawn as plain rows with the match marked; the
//              keystroke and the peer form one interleaved pair, the ratio the pairs' median;
//   rg (cold)  `rg -i -c -F <prefix>` over the same folder, for the same prefixes, timed from its
//              start to its exit (it reads the files from the page cache: they were just written);
//   memory     the page's JavaScript heap after garbage collection, before opening the search and
//              after its first hits, beside the notes' total size on disk; and the highest heap
//              seen until those hits.
// Results: bench/results/search.txt.
import { spawnSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { recordFigure, startPages, upperMedian as median } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));

const NOTES = Number(process.argv[2] ?? 20000);
const LARGE = Number(process.argv[3] ?? 250000);
const RUNS = Number(process.argv[4] ?? 3);
const FOLDERS = 100;
const WORDS = (
  "plan budget meeting draft report thursday review design notes week team open question table owner state project " +
  "release timeline customer feedback roadmap metric sprint retro decision risk action item"
).split(" ");
/** The words typed key by key on the loaded index. */
const TYPED = ["budget", "timeline", "retro"];

const mb = (bytes) => `${(bytes / 1048576).toFixed(0)} MB`;

/** Generates the notes; answers their total size in bytes. */
function generate(folder, count) {
  let seed = 7;
  const rnd = () =>
    (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  for (let f = 0; f < FOLDERS; f++)
    mkdirSync(join(folder, `Area ${f}`), { recursive: true });
  let bytes = 0;
  for (let i = 0; i < count; i++) {
    let body = `# Note ${i}\n\n`;
    for (let p = 0; p < 4; p++) {
      const words = [];
      for (let w = 0; w < 22; w++)
        words.push(WORDS[Math.floor(rnd() * WORDS.length)]);
      words[0] = words[0][0].toUpperCase() + words[0].slice(1);
      body += `${words.join(" ")}.\n\n`;
    }
    const text = `---\ntitle: Note ${i}\n---\n\n${body}`;
    writeFileSync(join(folder, `Area ${i % FOLDERS}`, `Note ${i}.md`), text);
    bytes += Buffer.byteLength(text);
  }
  return bytes;
}

function rg(folder, term) {
  const t = process.hrtime.bigint();
  const r = spawnSync("rg", ["-i", "-c", "-F", term, folder], {
    encoding: "utf8",
    maxBuffer: 1 << 28,
  });
  const ms = Number(process.hrtime.bigint() - t) / 1e6;
  if (r.status !== 0 && r.status !== 1)
    throw new Error(`rg failed: ${r.stderr}`);
  return ms;
}

// In the page: the moment of each key-down, and the moment the search's hits for the typed text
// are painted (every mark in the list is the typed text: the list shows that query's hits).
const PAGE_PROBES = () => {
  addEventListener(
    "keydown",
    (e) => (window.__keyAt = performance.now()),
    true,
  );
  window.__hitsFor = (text, waitMs = 30_000) =>
    new Promise((done) => {
      const ok = () => {
        const marks = document.querySelectorAll(".orv-gsearch__mark");
        return (
          marks.length > 0 &&
          [...marks].every((m) => m.textContent.toLowerCase() === text)
        );
      };
      const paint = () => requestAnimationFrame(() => done(performance.now()));
      if (ok()) return paint();
      const o = new MutationObserver(() => {
        if (!ok()) return;
        o.disconnect();
        clearTimeout(late);
        paint();
      });
      // a list that never shows the text: told, not waited for
      const late = setTimeout(() => {
        o.disconnect();
        const input = document.querySelector(".orv-gsearch__input");
        console.log(
          `no hits shown for "${text}": the field holds "${input?.value}", ${document.querySelectorAll(".orv-gsearch__hit").length} hits`,
        );
        done(NaN);
      }, waitMs);
      o.observe(document.body, {
        childList: true,
        subtree: true,
        characterData: true,
      });
    });
  window.__modalPainted = () =>
    new Promise((done) => {
      setTimeout(() => done(NaN), 20_000);
      const o = new MutationObserver(() => {
        if (!document.querySelector(".orv-gsearch__input")) return;
        o.disconnect();
        requestAnimationFrame(() => done(performance.now()));
      });
      o.observe(document.body, { childList: true, subtree: true });
    });
};

// In the page: the peer's in-memory texts (the same bridge's scan, once) and its search of one
// prefix to painted rows; answers the ms from the search's start to the paint.
const PEER_SETUP = async ([url, token, root]) => {
  const res = await fetch(`${url}/api/scan?root=${encodeURIComponent(root)}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const notes = (await res.json()).map((n) => [n.relPath, n.text.toLowerCase()]);
  window.__peerSearch = (prefix, rows) =>
    new Promise((done) => {
      const t0 = performance.now();
      const found = [];
      for (const [path, text] of notes) {
        let count = 0;
        for (let at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + prefix.length)) count++;
        if (count) found.push([path, count, text.indexOf(prefix), text]);
      }
      let box = document.getElementById("peer-hits");
      if (!box) {
        box = document.createElement("div");
        box.id = "peer-hits";
        box.style.cssText = "position:fixed;left:0;top:0;width:480px;height:100vh;overflow:hidden;background:#fff;font:13px sans-serif;z-index:9999";
        document.body.append(box);
      }
      box.replaceChildren(
        ...found.slice(0, rows).map(([path, count, at, text]) => {
          const row = document.createElement("div");
          row.style.cssText = "height:44px;overflow:hidden";
          const mark = document.createElement("mark");
          mark.textContent = text.slice(at, at + prefix.length);
          row.append(`${path} (${count}) ${text.slice(Math.max(0, at - 40), at)}`, mark, text.slice(at + prefix.length, at + prefix.length + 60));
          return row;
        }),
      );
      requestAnimationFrame(() => {
        box.remove();
        done({ ms: performance.now() - t0, found: found.length });
      });
    });
  return notes.length;
};

async function heap(cdp, collect) {
  if (collect) await cdp.send("HeapProfiler.collectGarbage");
  return (await cdp.send("Runtime.getHeapUsage")).usedSize;
}

async function runSize(count, runs) {
  const loadAtStart = loadNow();
  const scratch = mkdtempSync(join(tmpdir(), "orvane-search-bench-"));
  const folder = join(scratch, "ws");
  mkdirSync(folder);
  const made = Date.now();
  const bytes = generate(folder, count);
  console.log(
    `\n${count} notes (${mb(bytes)}) in ${FOLDERS} folders, generated in ${((Date.now() - made) / 1000).toFixed(0)} s`,
  );
  const { origin, bridge, browser, stop } = await startPages([folder]);
  const r = {
    open: [],
    scan: [],
    index: [],
    keys: [],
    peer: [],
    pairs: [],
    cold: [],
    base: [],
    loaded: [],
    peak: [],
  };
  try {
    await new Promise((res) => setTimeout(res, 300));
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
    });
    await context.addInitScript(
      ([conn, root]) => {
        performance.setResourceTimingBufferSize(100_000);
        localStorage.setItem("orvane:bridge", conn);
        localStorage.setItem("orvane:workspace-root", root);
        localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      },
      [JSON.stringify({ url: bridge.url, token: bridge.token }), folder],
    );
    await context.addInitScript(PAGE_PROBES);
    // a first, uncounted opening makes the device key and fetches the scripts
    for (let run = -1; run < runs; run++) {
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      page.on(
        "console",
        (m) => m.text().startsWith("no hits shown") && console.log(m.text()),
      );
      const cdp = await context.newCDPSession(page);
      await page.goto(`${origin}/`);
      await page
        .locator(`.orv-page[data-folder-key="Area 0"]`)
        .waitFor({ timeout: 120_000 });
      // the listings settle
      await page.waitForTimeout(count > 50_000 ? 5000 : 1500);
      if (process.env.DETAIL)
        console.log(`run ${run + 1}: the workspace is open`);
      const base = await heap(cdp, true);
      await page.locator(".orv-sidebar").click({ position: { x: 5, y: 5 } });
      // the chord, again while the modal has not come (a page still busy with a large listing can drop it)
      let openAt = NaN;
      for (let tries = 0; tries < 3 && Number.isNaN(openAt); tries++) {
        const painted = page.evaluate(() => window.__modalPainted());
        await page.keyboard.press("Control+Shift+F");
        openAt = await painted;
        if (Number.isNaN(openAt))
          console.log(
            `the search did not open; focus on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 120))}`,
          );
      }
      if (Number.isNaN(openAt)) throw new Error("the search did not open");
      if (process.env.DETAIL) console.log(`run ${run + 1}: the search is open`);
      const keyAt = await page.evaluate(() => window.__keyAt);
      // the peak heap while the index is built, sampled from outside
      let peak = 0;
      let sampling = true;
      const sampler = (async () => {
        while (sampling) {
          peak = Math.max(peak, await heap(cdp, false));
          await new Promise((res) => setTimeout(res, 25));
        }
      })();
      const first = page.evaluate(() => window.__hitsFor("budget", 600_000));
      await page.keyboard.type("budget");
      const firstHits = await first;
      if (Number.isNaN(firstHits))
        throw new Error("the first query showed no hits");
      sampling = false;
      await sampler;
      const scan = await page.evaluate(() => {
        const e = performance
          .getEntriesByType("resource")
          .filter((x) => /\/api\/search\?/.test(x.name));
        return e.length
          ? { start: e[0].startTime, end: e[0].responseEnd }
          : null;
      });
      if (!scan) throw new Error("no search request seen");
      const loaded = await heap(cdp, true);

      // keystrokes on the loaded index, each paired with the in-memory peer on the same prefix
      const held = await page.evaluate(PEER_SETUP, [bridge.url, bridge.token, folder]);
      if (held !== count) throw new Error(`the peer holds ${held} notes, not ${count}`);
      const keys = [];
      const prefixes = [];
      const peerMs = [];
      for (const word of TYPED) {
        await page.keyboard.press("Control+A");
        await page.keyboard.press("Backspace");
        await page.waitForTimeout(100);
        for (let i = 1; i <= word.length; i++) {
          const prefix = word.slice(0, i);
          const hits = page.evaluate((p) => window.__hitsFor(p), prefix);
          await page.waitForTimeout(20);
          await page.keyboard.press(word[i - 1]);
          const at = await hits;
          if (Number.isNaN(at)) continue;
          keys.push(at - (await page.evaluate(() => window.__keyAt)));
          prefixes.push(prefix);
          const shown = await page.evaluate(() => document.querySelectorAll(".orv-gsearch__hit").length);
          peerMs.push((await page.evaluate(([p, n]) => window.__peerSearch(p, n), [prefix, shown])).ms);
          await page.waitForTimeout(60);
        }
      }
      const cold = prefixes.map((p) => rg(folder, p));
      if (errors.length) throw new Error(`page errors: ${errors.join("; ")}`);
      await page.close();
      if (run < 0) continue;
      const k = median(keys);
      const q = median(peerMs);
      const c = median(cold);
      r.open.push(openAt - keyAt);
      r.scan.push(scan.end - scan.start);
      r.index.push(firstHits - scan.end);
      r.keys.push(k);
      r.peer.push(q);
      r.cold.push(c);
      r.pairs.push(...keys.map((x, i) => x / peerMs[i]));
      r.base.push(base);
      r.loaded.push(loaded);
      r.peak.push(peak);
      console.log(
        `run ${run + 1}: open ${(openAt - keyAt).toFixed(0)} ms, first search request ${(scan.end - scan.start).toFixed(0)} ms (asked ${(scan.start - keyAt).toFixed(0)} ms after the key), ` +
          `index ${(firstHits - scan.end).toFixed(0)} ms; keystroke median ${k.toFixed(1)} ms (max ${Math.max(...keys).toFixed(1)}), in-memory peer median ${q.toFixed(1)} ms, rg -i -c -F median ${c.toFixed(1)} ms; ` +
          `heap ${mb(base)} → ${mb(loaded)} (peak ${mb(peak)})`,
      );
    }
    await context.close();
  } finally {
    await stop();
    rmSync(scratch, { recursive: true, force: true });
  }
  const m = Object.fromEntries(
    Object.entries(r).map(([k, v]) => [k, median(v)]),
  );
  return { count, bytes, runs, ...m, pairCount: r.pairs.length, load: `${loadAtStart} → ${loadNow()}` };
}

const sizes = [[NOTES, RUNS]];
if (LARGE > 0) sizes.push([LARGE, 1]);
const results = [];
for (const [count, runs] of sizes) results.push(await runSize(count, runs));

const lines = [
  `Workspace search (${new Date().toISOString().replace(/\.\d+Z$/, "Z")}, ${cpus().length} cores, headless Chromium, the real local bridge; medians)`,
  `Keystrokes: ${TYPED.join(", ")}, typed key by key on the loaded index; peer: the same prefix counted in every note's text held in memory in the page, as many hit rows painted; cold: rg -i -c -F <prefix> over the same folder.`,
  "",
];
for (const x of results) {
  const ratio = x.pairs;
  const target = x.count === NOTES;
  lines.push(
    `${x.count} notes, ${mb(x.bytes)} on disk (${x.runs} run${x.runs > 1 ? "s" : ""}; load ${x.load}):`,
    `  keystroke → hits painted ${x.keys.toFixed(1)} ms, in-memory peer ${x.peer.toFixed(1)} ms, ratio ${ratio.toFixed(2)}× (median of ${x.pairCount} per-key pairs)${target ? ` (target ≤ 1.0×) ${ratio <= 1 ? "OK" : "OVER"}` : ""}`,
    `  cold: rg -i -c -F per key ${x.cold.toFixed(1)} ms, ratio keystroke ÷ rg ${(x.keys / x.cold).toFixed(2)}×`,
    `  first open: modal painted ${x.open.toFixed(0)} ms; first search request ${x.scan.toFixed(0)} ms (the back end reads its index or builds it); its end → first hits ${x.index.toFixed(0)} ms`,
    `  page heap: ${mb(x.base)} before, ${mb(x.loaded)} after the first hits (+${mb(x.loaded - x.base)} for ${mb(x.bytes)} of notes), peak until then ${mb(x.peak)}`,
  );
}
for (const x of results) {
  const target = x.count === NOTES;
  recordFigure({ figure: `search keystroke ÷ in-memory search, ${x.count} notes`, value: x.pairs, unit: "×", target: target ? "≤ 1×" : "", met: target ? x.pairs <= 1 : null, load: x.load });
  recordFigure({ figure: `search keystroke ÷ rg per key (cold), ${x.count} notes`, value: x.keys / x.cold, unit: "×", load: x.load });
}
mkdirSync(join(here, "results"), { recursive: true });
writeFileSync(join(here, "results", "search.txt"), `${lines.join("\n")}\n`);
console.log(`\n${lines.join("\n")}`);
