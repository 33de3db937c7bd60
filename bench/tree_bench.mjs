// The sidebar tree's first paint on a 250,000-note workspace, in two shapes, against a plain list
// drawing the same number of rows.
//
//   cd web && node scripts/gen-commands.mjs && npx next build --webpack
//   node ../bench/tree_bench.mjs [notes=250000] [runs=3] [shapes=nested,flat]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Shapes: "nested", folders like a real workspace (12 areas of 30 projects of 30 topics: 11,172
// folders, a folder note in each project, notes spread over every folder) and "flat", every note
// at the top level (the tree has one row per note, the worst case for ordering the top level).
// For each shape, generates the folder under the system's temporary folder (removed afterwards),
// starts the real local bridge program on it, serves the static export with e2e/serve.mjs and
// opens the workspace in Chromium (/usr/bin/chromium) in one browser profile (a first, uncounted
// opening makes the device key and fetches the scripts). Figures per run:
//   open   the workspace frame mounted (the sidebar in the document) → first tree row of a note
//          painted (the target is under 1 s; the tree may show the folders alone before);
//   wait   the sidebar mounted → the note listing's response end (the bridge's share of open);
//   tree   navigation start → first tree row painted (includes the page's and frame's boot);
//   list   the note listing's response end, or the sidebar's mount when the listing came first,
//          → tree painted (the tree's own share: from when it has both its place and its data);
//   peer   the same page, the same listing fetched from the same bridge, parsed, its names sorted
//          and as many rows as the tree has in the document painted as a plain list (the tree
//          draws only the rows in view) → its paint, timed from its response end.
// The ratio is the tree's share over the peer's, the median of the runs' own ratios (each run is
// one pair: the tree, then the peer on the same page).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { recordFigure, startPages, upperMedian as median } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const NOTES = Number(process.argv[2] ?? 250000);
const RUNS = Number(process.argv[3] ?? 3);
const SHAPES = (process.argv[4] ?? "nested,flat").split(",");

const noteText = (name) => `---\ntitle: ${name}\n---\n\nBody of ${name}.\n`;

/** Every note at the top level: the tree has one row per note, the worst case for painting. */
function generateFlat(folder, count) {
  for (let i = 0; i < count; i++)
    writeFileSync(join(folder, `Note ${i}.md`), noteText(`Note ${i}`));
}

/**
 * Folders like a real workspace: 12 areas of 30 projects of 30 topics (11,172 folders); six areas
 * have a note of their own name beside them, each project a folder note and a picture; the other
 * notes are spread over every folder in turn.
 */
function generateNested(folder, count) {
  let made = 0;
  const note = (rel) => {
    if (made >= count) return;
    writeFileSync(
      join(folder, `${rel}.md`),
      noteText(rel.slice(rel.lastIndexOf("/") + 1)),
    );
    made++;
  };
  const dirs = [];
  for (let a = 1; a <= 12; a++) {
    dirs.push(`Area ${a}`);
    for (let b = 1; b <= 30; b++) {
      dirs.push(`Area ${a}/Project ${b}`);
      for (let c = 1; c <= 30; c++)
        dirs.push(`Area ${a}/Project ${b}/Topic ${c}`);
    }
  }
  for (const d of dirs) mkdirSync(join(folder, d));
  for (let a = 1; a <= 6; a++) note(`Area ${a}`);
  for (let i = 0; i < 34; i++) note(`Inbox ${i}`);
  for (const d of dirs) {
    const m = /^Area \d+\/(Project \d+)$/.exec(d);
    if (!m) continue;
    note(`${d}/${m[1]}`);
    writeFileSync(join(folder, d, "diagram.png"), "");
  }
  for (let i = 0; made < count; i++)
    note(`${dirs[i % dirs.length]}/Note ${Math.floor(i / dirs.length)}`);
  return dirs.length;
}

/** Opens the workspace of one shape RUNS times; answers the medians. */
async function runShape(shape) {
  const scratch = mkdtempSync(join(tmpdir(), "orvane-tree-bench-"));
  const folder = join(scratch, "ws");
  mkdirSync(folder);
  const made = Date.now();
  const folders =
    shape === "flat"
      ? (generateFlat(folder, NOTES), 0)
      : generateNested(folder, NOTES);
  console.log(
    `\n${shape}: ${NOTES} notes in ${folders} folders, generated in ${((Date.now() - made) / 1000).toFixed(0)} s`,
  );
  const { origin, bridge, browser, stop } = await startPages([folder]);
  const results = {
    tree: [],
    open: [],
    wait: [],
    list: [],
    peer: [],
    rows: [],
    ratio: [],
  };
  const loadBefore = loadNow();
  try {
    await new Promise((r) => setTimeout(r, 300));
    // one browser profile for every run, as a returning user has: the first opening (the device
    // key made, the scripts fetched) is a warm-up and not counted
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
    });
    for (let run = -1; run < RUNS; run++) {
      const page = await context.newPage();
      await page.addInitScript(
        ([conn, root]) => {
          localStorage.setItem("orvane:bridge", conn);
          localStorage.setItem("orvane:workspace-root", root);
          localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
          // the first painted tree row of a note: seen in the document, then two frames later on
          // screen (the folder listing answers first, and the tree shows its folders alone until
          // the notes are listed)
          const mark = () => {
            if (
              window.__frameSeen == null &&
              document.querySelector(".orv-sidebar")
            )
              window.__frameSeen = performance.now();
            if (
              window.__treePainted != null ||
              !document.querySelector(".orv-page--note")
            )
              return false;
            window.__treeSeen = performance.now();
            requestAnimationFrame(() =>
              requestAnimationFrame(
                () => (window.__treePainted = performance.now()),
              ),
            );
            return true;
          };
          new MutationObserver((_, o) => mark() && o.disconnect()).observe(
            document,
            { childList: true, subtree: true },
          );
        },
        [JSON.stringify({ url: bridge.url, token: bridge.token }), folder],
      );
      await page.goto(`${origin}/`);
      await page.waitForFunction(() => window.__treePainted != null, null, {
        timeout: 60_000,
      });
      const tree = await page.evaluate(() => {
        const notes = performance
          .getEntriesByType("resource")
          .filter((e) => /\/api\/notes\?/.test(e.name));
        return {
          painted: window.__treePainted,
          frame: window.__frameSeen,
          listEnd: notes.length
            ? Math.max(...notes.map((e) => e.responseEnd))
            : NaN,
          listStart: notes.length
            ? Math.min(...notes.map((e) => e.startTime))
            : NaN,
          loaded:
            performance.getEntriesByType("navigation")[0]
              ?.domContentLoadedEventEnd ?? NaN,
          rows: document.querySelectorAll(".orv-page").length,
        };
      });
      // the peer: the same listing from the same bridge, its names sorted, as many rows as the
      // tree drew painted as a plain list
      const peer = await page.evaluate(
        async ([url, token, root, shown]) => {
          const res = await fetch(
            `${url}/api/notes?root=${encodeURIComponent(root)}`,
            { headers: { Authorization: `Bearer ${token}` } },
          );
          const text = await res.text();
          const got = performance.now();
          const notes = JSON.parse(text);
          const names = notes.map((n) => n.name).sort();
          const box = document.createElement("div");
          box.style.cssText =
            "position:fixed;left:0;top:0;width:260px;height:100vh;overflow:auto;background:#fff;z-index:999";
          for (const name of names.slice(0, shown)) {
            const row = document.createElement("div");
            row.style.height = "26px";
            row.textContent = name;
            box.appendChild(row);
          }
          document.body.appendChild(box);
          await new Promise((r) =>
            requestAnimationFrame(() => requestAnimationFrame(r)),
          );
          return { ms: performance.now() - got, count: notes.length, drawn: box.childElementCount };
        },
        [bridge.url, bridge.token, folder, tree.rows],
      );
      if (peer.count !== NOTES)
        throw new Error(`the listing holds ${peer.count} notes, not ${NOTES}`);
      await page.close();
      if (run < 0) continue;
      results.tree.push(tree.painted);
      results.open.push(tree.painted - tree.frame);
      results.wait.push(tree.listEnd - tree.frame);
      results.list.push(tree.painted - Math.max(tree.listEnd, tree.frame));
      results.peer.push(peer.ms);
      results.rows.push(tree.rows);
      results.ratio.push((tree.painted - Math.max(tree.listEnd, tree.frame)) / peer.ms);
      console.log(
        `run ${run + 1}: tree ${tree.painted.toFixed(0)} ms (page loaded ${tree.loaded.toFixed(0)} ms, sidebar mounted ${tree.frame.toFixed(0)} ms, listing asked ${tree.listStart.toFixed(0)} ms, answered ${tree.listEnd.toFixed(0)} ms, listing→paint ${(tree.painted - tree.listEnd).toFixed(0)} ms, ${tree.rows} rows in the document); ` +
          `peer plain list ${peer.ms.toFixed(0)} ms for ${peer.drawn} of ${peer.count} rows`,
      );
    }
    await context.close();
    const m = Object.fromEntries(
      Object.entries(results).map(([k, v]) => [k, median(v)]),
    );
    console.log(`${shape} (medians of ${RUNS}):`);
    console.log(
      `  workspace opened (sidebar mounted) → first painted tree: ${m.open.toFixed(0)} ms (target < 1000 ms) ${m.open < 1000 ? "OK" : "OVER"}`,
    );
    console.log(
      `    of which sidebar mounted → note listing answered (the bridge): ${m.wait.toFixed(0)} ms`,
    );
    console.log(
      `  page navigation → first painted tree (the frame's own boot included): ${m.tree.toFixed(0)} ms`,
    );
    console.log(
      `  listing → painted tree: ${m.list.toFixed(0)} ms, ${m.rows} rows in the document`,
    );
    console.log(
      `  listing → parsed, sorted and ${m.rows} rows painted as a plain list (peer): ${m.peer.toFixed(0)} ms`,
    );
    const load = `${loadBefore} → ${loadNow()}`;
    console.log(
      `  ratio tree / peer (listing → paint): ${m.ratio.toFixed(2)}× (median of ${RUNS} pairs' ratios; load ${load})`,
    );
    recordFigure({ figure: `tree, ${shape}, ${NOTES} notes: workspace opened → first painted tree`, value: m.open, unit: " ms", target: "< 1000 ms", met: m.open < 1000, load });
    recordFigure({ figure: `tree, ${shape}, ${NOTES} notes: listing → paint ÷ plain list of the same rows`, value: m.ratio, unit: "×", load });
    return { shape, ...m };
  } finally {
    await stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const summary = [];
for (const shape of SHAPES) summary.push(await runShape(shape));
console.log(`\nnotes: ${NOTES}, runs: ${RUNS} per shape (medians, ms)`);
console.log("shape    open  (bridge)  listing→tree  peer  tree/peer");
for (const r of summary) {
  console.log(
    `${r.shape.padEnd(7)} ${r.open.toFixed(0).padStart(5)} ${r.wait.toFixed(0).padStart(9)} ${r.list.toFixed(0).padStart(13)} ${r.peer.toFixed(0).padStart(5)} ${r.ratio.toFixed(2).padStart(9)}×`,
  );
}
