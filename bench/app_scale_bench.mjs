// The desktop application on large workspaces, under Xvfb through WebDriver: for each size a
// workspace made by the workspace benchmark's generator (nested shape, no other files, 5 wiki
// links a note), opened in a freshly started application. Figures per size:
//   tree       open (the reloaded page's navigation start) → the tree's first folder row painted;
//   idle       open → the page idle: the last time a 20 ms timer in the page ran 50 ms or more late,
//              once none has for 3 s;
//   rss        peak (VmHWM from the open on) and settled (VmRSS 5 s after idle) of the main and
//              the web process;
//   note open  a click on a note's row in the tree → its heading shown in the editor: the first and
//              the median of 20 notes (each note's folder opened beforehand);
//   search key a key typed in the workspace search → the hits of the typed text painted (median
//              over the prefixes of a few words).
// A 1,000-note workspace is measured first as the baseline of a note's open. Each size's figures
// are printed beside the previous size's, so that growth shows.
//   bench/app_scale_bench.sh [sizes=20000,100000,250000]
// ORVANE_APP_SCALE_ONLY=search measures the search keys alone (no baseline, no note opens).
// Needs the build (the application and build/bench/orvane_workspace_bench); run under
// bench/lib/desktop_node.sh (ORVANE_EXE, DISPLAY). Results: bench/results/app-scale.txt.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { appProcesses, generateWorkspace, resetPeak, startDesktop, statusKiB } from "./lib/desktop.mjs";
import { median, recordFigure } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const SIZES = (process.argv[2] ?? process.env.ORVANE_APP_SCALE_SIZES ?? "20000,100000,250000")
  .split(",")
  .map(Number)
  .filter((n) => n > 0);
const BASELINE = 1000;
const OPENS = 20;
const TYPED = ["graph", "meadow"];
const SEARCH_ONLY = process.env.ORVANE_APP_SCALE_ONLY === "search";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kib = statusKiB;
const mb = (k) => `${(k / 1024).toFixed(0)} MB`;

const processes = appProcesses;

const generate = (count) => generateWorkspace("orvane-app-scale", count);

// The page's probes, installed once the page has mounted: the late timers, the first folder row
// painted, and the wait for a text shown in the editor or search.
const PROBES = `
  window.__late = 0;
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last >= 70) window.__late = now;
    last = now;
  }, 20);
  window.__treeAt = NaN;
  const tree = () => {
    if (document.querySelector('.orv-page[data-folder-key="area-0"]')) requestAnimationFrame(() => (window.__treeAt = performance.now()));
    else requestAnimationFrame(tree);
  };
  tree();
  addEventListener("keydown", () => (window.__keyAt = performance.now()), true);
  window.__when = (test, ms = 25000) => new Promise((done) => {
    if (test()) return requestAnimationFrame(() => done(performance.now()));
    const o = new MutationObserver(() => {
      if (!test()) return;
      o.disconnect();
      clearTimeout(late);
      requestAnimationFrame(() => done(performance.now()));
    });
    const late = setTimeout(() => { o.disconnect(); done(NaN); }, ms);
    o.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  return true;`;

const js = (session, body, args = []) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => { ${body} })().then(done, (e) => done({ thrown: String(e && e.message !== undefined ? e.message : e) }));`,
    args,
  );

// The tree draws only the rows in view: a row not drawn is looked for a page further down the
// sidebar's scroller (from the top again after the end), one page per try.
const SCROLL_TO_ROW = `
  const rowIn = (css) => {
    const row = document.querySelector(css);
    if (row) return row;
    const scroller = document.querySelector(".orv-sidebar__scroll");
    if (scroller) {
      const end = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      scroller.scrollTop = end ? 0 : scroller.scrollTop + Math.max(100, scroller.clientHeight * 0.8);
    }
    return null;
  };`;

async function openTreeRow(session, path) {
  // the row's folders opened one by one (each click on a closed folder's row opens it)
  const parts = path.split("/");
  for (let i = 1; i < parts.length; i++) {
    const folder = parts.slice(0, i).join("/");
    // short scripts, repeated (the driver ends a script after 30 s; a large tree takes more pages)
    let ok = false;
    for (let round = 0; round < 30 && ok !== true; round++)
      ok = await js(
        session,
        `const css = '.orv-page[data-folder-key="' + arguments[0] + '"]';
       ${SCROLL_TO_ROW}
       for (let t = 0; t < 60; t++) {
         const row = rowIn(css);
         if (row) {
           row.scrollIntoView({ block: "nearest" });
           // the caret opens a folder (a click on the row itself may only select it)
           if (row.getAttribute("aria-expanded") !== "true") (row.querySelector(".orv-page__caret") ?? row).click();
           return true;
         }
         await new Promise((r) => setTimeout(r, 50));
       }
       return false;`,
        [folder],
      );
    if (ok !== true) throw new Error(`no tree row for ${folder}: ${JSON.stringify(ok)}`);
  }
}

/** A note's row clicked → its heading shown in the editor; ms. */
async function openNote(session, path, heading) {
  await openTreeRow(session, path);
  // the note's row drawn and in view (short scripts, repeated), then clicked in a script of its own
  let drawn = false;
  for (let round = 0; round < 30 && drawn !== true; round++)
    drawn = await js(
      session,
      `${SCROLL_TO_ROW}
       for (let t = 0; t < 60; t++) {
         const row = rowIn('.orv-page[data-relpath="' + arguments[0] + '"]');
         if (row) {
           row.scrollIntoView({ block: "nearest" });
           return true;
         }
         await new Promise((r) => setTimeout(r, 50));
       }
       return false;`,
      [path],
    );
  const at = await js(
    session,
    `const [path, heading] = arguments;
     // the driver gives a script 30 s: 24 s for the note
     const row = document.querySelector('.orv-page[data-relpath="' + path + '"]');
     if (!row)
       throw new Error("no row for " + path + "; rows: " + [...document.querySelectorAll(".orv-page")].map((r) => r.dataset.path + ":" + r.getAttribute("aria-expanded")).join(" ").slice(0, 400));
     row.scrollIntoView({ block: "nearest" });
     // the heading's text in the editor (not followed by another digit: "Note 1" is not "Note 10")
     const wanted = new RegExp(heading + "(?![0-9])");
     const shown = () => [...document.querySelectorAll(".orv-editor")].some((e) => wanted.test(e.textContent));
     const t0 = performance.now();
     const seen = window.__when(shown, 24000);
     row.click();
     const at = await seen;
     if (Number.isNaN(at))
       throw new Error("not shown; editors: " + document.querySelectorAll(".orv-editor").length + ", tabs: " +
         [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent).join(" | ").slice(0, 300));
     return at - t0;`,
    [path, heading],
  );
  if (typeof at !== "number" || Number.isNaN(at)) throw new Error(`note ${path} did not open: ${JSON.stringify(at)}`);
  return at;
}

let indexBuilt = NaN;

/** Keys of the workspace search → the hits of the typed text painted; ms each. */
async function searchKeys(session) {
  // the chord typed as keys (Ctrl and Shift held, then released by the null key)
  const opening = js(session, `return await window.__when(() => document.querySelector(".orv-gsearch__input"), 20000);`);
  await session.sendKeys(await session.find("body"), "\uE009\uE008f\uE000");
  const opened = await opening;
  if (typeof opened !== "number" || Number.isNaN(opened)) throw new Error(`the search did not open: ${JSON.stringify(opened)}`);
  const input = await session.find(".orv-gsearch__input");
  // The first search builds the index of the workspace (once, kept in the data folder): timed on
  // its own, so that the keys are a search's own.
  // (short scripts, repeated: the driver ends a script after 30 s)
  indexBuilt = NaN;
  const buildFrom = Date.now();
  await session.sendKeys(input, "ember");
  for (let t = 0; t < 30 && Number.isNaN(indexBuilt); t++) {
    const built = await js(session, `return await window.__when(() => document.querySelectorAll(".orv-gsearch__mark").length > 0, 20000);`);
    if (typeof built === "number" && !Number.isNaN(built)) indexBuilt = Date.now() - buildFrom;
  }
  const keys = [];
  const each = [];
  for (const word of TYPED) {
    await js(session, `const i = document.querySelector(".orv-gsearch__input");
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      set.call(i, ""); i.dispatchEvent(new Event("input", { bubbles: true })); return true;`);
    await sleep(200);
    for (let i = 1; i <= word.length; i++) {
      const prefix = word.slice(0, i);
      const hits = js(
        session,
        `const p = arguments[0];
         return await window.__when(() => {
           const marks = document.querySelectorAll(".orv-gsearch__mark");
           return marks.length > 0 && [...marks].every((m) => m.textContent.toLowerCase() === p);
         }, 25000);`,
        [prefix],
      );
      await sleep(20);
      await session.sendKeys(input, word[i - 1]);
      const at = await hits;
      const keyAt = await session.execute("return window.__keyAt;");
      if (typeof at === "number" && !Number.isNaN(at)) keys.push(at - keyAt);
      each.push(`${prefix} ${typeof at === "number" && !Number.isNaN(at) ? (at - keyAt).toFixed(0) : "–"}`);
      await sleep(60);
    }
  }
  console.log(`search keys (ms): ${each.join(", ")}`);
  return keys;
}

async function measure(count, { notes = true, search = true } = {}) {
  const made = Date.now();
  const folder = generate(count);
  console.log(`${count} notes generated in ${((Date.now() - made) / 1000).toFixed(0)} s under ${folder}`);
  const loadAtStart = loadNow();
  const app = await startDesktop(`app-scale-${count}`, "# bench\n");
  const r = { count };
  try {
    const { main, web } = processes();
    const { session } = app;
    resetPeak(main);
    resetPeak(web);
    await session.execute(
      `localStorage.setItem("orvane:workspace-root", arguments[0]);
       localStorage.setItem("orvane:workspace-tabs", JSON.stringify([arguments[0]]));
       location.reload(); return true;`,
      [folder],
    );
    await sleep(300);
    await session.waitForPage(120_000);
    await session.execute(PROBES);
    // open → idle: no late timer for 3 s (five minutes at most)
    for (let t = 0; t < 3000; t++) {
      const s = await session.execute("return { now: performance.now(), late: window.__late, tree: window.__treeAt };");
      if (!Number.isNaN(s.tree) && s.now - Math.max(s.late, s.tree) > 3000) {
        r.tree = s.tree;
        r.idle = Math.max(s.late, s.tree);
        break;
      }
      await sleep(100);
    }
    if (r.idle === undefined) throw new Error("the page was not idle within five minutes");
    r.treeToIdle = r.idle - r.tree;
    await sleep(5000);
    r.mainPeak = kib(main, "VmHWM");
    r.webPeak = kib(web, "VmHWM");
    r.mainSettled = kib(main, "VmRSS");
    r.webSettled = kib(web, "VmRSS");
    // a step that fails is told and its figures left out; the others are still measured
    if (notes) {
      try {
        const opens = [];
        for (let i = 0; i < OPENS; i++) {
          // the first note of leaf folder 10 i + 9 (the generator gives leaf L the notes from
          // ⌊count L / 10,000⌋ on: a 1,000-note workspace has one in every tenth leaf)
          const leaf = 10 * i + 9;
          const n = Math.floor((count * leaf) / 10000);
          const path = `area-${Math.floor(leaf / 100)}/topic-${Math.floor(leaf / 10) % 10}/set-9/note-${n}.md`;
          opens.push(await openNote(session, path, `Note ${n}`));
        }
        r.firstOpen = opens[0];
        r.medianOpen = median(opens);
        r.mainAfterOpens = kib(main, "VmRSS");
        r.webAfterOpens = kib(web, "VmRSS");
      } catch (error) {
        r.failed = `note opens: ${String(error.message ?? error).split("\n")[0]}`;
        console.error(r.failed);
      }
    }
    if (search) {
      try {
        const keys = await searchKeys(session);
        r.searchKey = keys.length ? median(keys) : NaN;
        r.searchKeys = keys.length;
        r.indexBuilt = indexBuilt;
      } catch (error) {
        r.failed = `${r.failed ?? ""} search: ${String(error.message ?? error).split("\n")[0]}`;
        console.error(r.failed);
      }
    }
    r.mainPeak = kib(main, "VmHWM");
    r.webPeak = kib(web, "VmHWM");
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
    rmSync(`${folder}.search-index`, { recursive: true, force: true });
  }
  r.load = `${loadAtStart} → ${loadNow()}`;
  return r;
}

const lines = [
  `The application at scale (${new Date().toISOString().replace(/\.\d+Z$/, "Z")}, Xvfb, WebDriver; nested workspaces, 5 links a note)`,
];
const ms = (v) => (typeof v !== "number" || Number.isNaN(v) ? "–" : `${v.toFixed(0)} ms`);
const base = SEARCH_ONLY ? { medianOpen: NaN, load: "–" } : await measure(BASELINE, { search: false });
lines.push(`${BASELINE} notes (baseline): note open first ${ms(base.firstOpen)}, median ${ms(base.medianOpen)}; load ${base.load}${base.failed ? `; ${base.failed}` : ""}`);
const results = [];
for (const count of SIZES) {
  try {
    results.push(await measure(count, { notes: !SEARCH_ONLY }));
  } catch (error) {
    lines.push(`${count} notes: not measured (${String(error.message ?? error).split("\n")[0]})`);
    console.error(error);
  }
}
let prev = null;
for (const x of results) {
  const was = (k, f = ms) => (prev ? ` (${prev.count}: ${f(prev[k])})` : "");
  lines.push(
    `${x.count} notes (load ${x.load}):`,
    `  open → tree painted ${ms(x.tree)}${was("tree")}; open → page idle ${ms(x.idle)}${was("idle")}, ${ms(x.treeToIdle)} after the tree${was("treeToIdle")} (target ≤ 3 s)`,
    `  main process: peak ${mb(x.mainPeak)}${was("mainPeak", mb)}, settled ${mb(x.mainSettled)}${was("mainSettled", mb)}; web process: peak ${mb(x.webPeak)}${was("webPeak", mb)}, settled ${mb(x.webSettled)}${was("webSettled", mb)} (targets < 1 GB peak, < 500 MB settled)`,
    `  note open: first ${ms(x.firstOpen)}${was("firstOpen")}, median of ${OPENS} ${ms(x.medianOpen)}${was("medianOpen")}, ${(x.medianOpen / base.medianOpen).toFixed(2)}× the ${BASELINE}-note median (target ≤ 2×); after them main ${mb(x.mainAfterOpens)}, web ${mb(x.webAfterOpens)}`,
    `  search key → hits painted: median ${ms(x.searchKey)} over ${x.searchKeys ?? 0} keys${was("searchKey")} (target ≤ 50 ms); the first search (the index built) ${ms(x.indexBuilt)}${was("indexBuilt")}`,
    ...(x.failed ? [`  not measured: ${x.failed}`] : []),
  );
  recordFigure({ figure: `app ${x.count} notes: tree → page idle`, value: x.treeToIdle / 1000, unit: "s", target: "≤ 3 s", met: x.treeToIdle <= 3000, load: x.load });
  recordFigure({ figure: `app ${x.count} notes: main process peak`, value: x.mainPeak / 1024, unit: "MB", target: "< 1024 MB", met: x.mainPeak < 1 << 20, load: x.load });
  recordFigure({ figure: `app ${x.count} notes: web process peak`, value: x.webPeak / 1024, unit: "MB", target: "< 1024 MB", met: x.webPeak < 1 << 20, load: x.load });
  recordFigure({ figure: `app ${x.count} notes: note open ÷ ${BASELINE}-note open`, value: x.medianOpen / base.medianOpen, unit: "×", target: "≤ 2×", met: x.medianOpen <= 2 * base.medianOpen, load: x.load });
  recordFigure({ figure: `app ${x.count} notes: search key → hits painted`, value: x.searchKey, unit: "ms", target: "≤ 50 ms", met: x.searchKey <= 50, load: x.load });
  prev = x;
}
mkdirSync(join(here, "results"), { recursive: true });
writeFileSync(join(here, "results", "app-scale.txt"), `${lines.join("\n")}\n`);
console.log(`\n${lines.join("\n")}`);
if (results.length === 0) process.exit(1);
