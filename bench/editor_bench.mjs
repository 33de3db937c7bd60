// The note editor in headless Chromium over the static export (browser storage seeded through
// local storage): opening a 100 kB and a 1 MB real-world note until the editor is editable and
// shows its last line, and keystroke-to-paint latency (keydown to the next animation frame after
// the DOM changed) while typing in the middle of a long note (100 kB; target: median under 16 ms)
// and of the 1 MB note, each beside a plain contenteditable holding the same text, measured in the
// same run.
// The two sides of an open stop at the same point, the animation frame after the first frame that
// holds the text laid out, so both times include that frame's layout and paint: the editor looks in
// each frame for its last block holding the last line and its first block laid out, then waits one
// frame more; the plain contenteditable is built, then waits for its first frame and one frame
// more. Both skip what is out of view the same way: the plain paragraphs get the editor's own
// `content-visibility` rule for its blocks (from components/editor/editor.css).
// The stored tabs are Small, Long and Big with no stored panes, so the window opens with the last
// tab, Big, in its empty pane; Small is shown next, then Long and Big are measured. Long is shown
// for the first time when it is measured; Big was shown at the start (its note is already read).
// The opens are measured in ROUNDS fresh windows (default 5), each beside its own plain
// contenteditable; the figure is the median of the rounds' ratios, each round's ratio listed.
// Keystrokes are interleaved pairs too: one key in the editor, then one in the plain
// contenteditable (both pages open, each with its caret in the middle), the ratio the median of
// the pairs' ratios. Targets: open of the 1 MB note ≤ 3×, a keystroke in the 100 kB note ≤ 1.5×
// and under 16 ms.
// Results: bench/results/editor.txt.
//   cd web && npm run build && ROUNDS=5 node ../bench/editor_bench.mjs [keystrokes]   (default 60)
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  loadLine,
  median,
  pageWithErrors,
  pct,
  recordFigure,
  report,
  runMain,
  seedBrowserWorkspace,
  startExport,
  web,
  writeResults,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";
import {
  installLatencyProbe,
  placeCaretMid,
  typeMeasured,
} from "./lib/typing.mjs";

const KEYS = Number(process.argv[2] ?? 60);
const ROUNDS = Number(process.env.ROUNDS ?? 5);
const ROOT = "browser";

/**
 * About `bytes` of real-world Markdown (the READMEs and changelogs of the round-trip fixtures, one
 * after another, cut at a line end); its last line holds `sentinel`.
 */
function realNote(bytes, sentinel) {
  const dir = join(web, "e2e", "fixtures", "markdown");
  const files = readdirSync(dir)
    .filter((f) => f.endsWith(".md") && !f.includes("crlf"))
    .sort();
  let text = "";
  for (let i = 0; Buffer.byteLength(text) < bytes; i++)
    text += readFileSync(join(dir, files[i % files.length]), "utf8") + "\n\n";
  let cut = text.slice(0, bytes);
  cut = cut.slice(0, cut.lastIndexOf("\n") + 1);
  return `${cut}\nThe very last line ${sentinel}.\n`;
}

const fmt = (n) => n.toFixed(1);

/**
 * The declarations the editor's style sheet gives each of its blocks (`content-visibility: auto`
 * and the size guessed for a block out of view), which the plain contenteditable's paragraphs get
 * too: both sides skip what is out of view.
 */
function blockStyle() {
  const css = readFileSync(
    join(web, "components", "editor", "editor.css"),
    "utf8",
  );
  const rule = /\.bn-block-group\s*>\s*\.bn-block-outer\s*\{([^}]*)\}/.exec(
    css,
  );
  if (!rule) throw new Error("the editor's block rule is not in editor.css");
  return rule[1].trim();
}

/** A page holding `text` as paragraphs in a plain contenteditable; answers the ms to build it, lay it out and paint it. */
async function peerPage(browser, text) {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 900 },
  });
  await page.setContent(
    `<!doctype html><html><head><style>#peer > p { ${blockStyle()} }</style></head><body style="margin:0"></body></html>`,
  );
  const ms = await page.evaluate(async (t) => {
    const t0 = performance.now();
    const div = document.createElement("div");
    div.id = "peer";
    div.contentEditable = "true";
    div.style.cssText =
      "height:100vh;overflow:auto;font:16px sans-serif;padding:0 54px";
    for (const para of t.split(/\n\n+/)) {
      const p = document.createElement("p");
      p.textContent = para;
      div.append(p);
    }
    document.body.append(div);
    div.getBoundingClientRect();
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    // the first frame that holds the text, then the next one: its paint is counted, as the editor's is
    await frame();
    await frame();
    return performance.now() - t0;
  }, text);
  return { page, ms };
}

async function openTab(page, name, sentinel) {
  return page.evaluate(
    async ([tabName, mark]) => {
      const tab = [...document.querySelectorAll(".orv-tab")].find(
        (t) => t.querySelector(".orv-tab__name")?.textContent === tabName,
      );
      const t0 = performance.now();
      tab.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      // Shown: the editor is editable, its last block holds the last line, and its first block is
      // laid out; the frame after that one is waited for, as on the plain side.
      await new Promise((resolve) => {
        const check = () => {
          const ed = document.querySelector(
            ".orv-editor .bn-editor[contenteditable=true]",
          );
          // The blocks, not the widget the editor draws after the last one.
          const blocks =
            ed
              ?.querySelector(".bn-block-group")
              ?.querySelectorAll(":scope > .bn-block-outer") ?? [];
          const last = blocks[blocks.length - 1];
          const first = blocks[0];
          if (
            last &&
            last.textContent.includes(mark) &&
            first.getBoundingClientRect().height > 0
          )
            resolve();
          else requestAnimationFrame(check);
        };
        check();
      });
      await new Promise((r) => requestAnimationFrame(() => r()));
      return performance.now() - t0;
    },
    [name, sentinel],
  );
}

/** A fresh window over the three notes, the small one shown so that the editor's code is loaded. */
async function freshWindow(browser, base, long, big) {
  const { page, errors } = await pageWithErrors(browser, {
    viewport: { width: 1280, height: 900 },
  });
  await seedBrowserWorkspace(page, ROOT, [
    ["Small.md", "A small note SMALL-END.\n"],
    ["Long.md", long],
    ["Big.md", big],
  ]);
  await page.goto(base + "/");
  await page.waitForSelector(".orv-tab", { timeout: 30000 });
  await openTab(page, "Small", "SMALL-END");
  return { page, errors };
}

async function main() {
  const big = realNote(1_000_000, "BIG-END");
  const long = realNote(100_000, "LONG-END");
  const { origin: base, browser, stop } = await startExport();
  const { lines, say } = report();
  try {
    say(
      `note sizes: big ${Buffer.byteLength(big)} bytes, long ${Buffer.byteLength(long)} bytes (real-world Markdown); ${loadLine()}`,
    );
    // Each round opens both notes for the first time in a fresh window, each followed by the
    // plain contenteditable with the same text; the figure is the median of the rounds' ratios.
    const opens = { long: [], big: [] };
    const openLoadBefore = loadNow();
    let page;
    let errors = [];
    for (let round = 0; round < ROUNDS; round++) {
      if (page) await page.close();
      ({ page, errors } = await freshWindow(browser, base, long, big));
      const openLong = await openTab(page, "Long", "LONG-END");
      const peerLong = await peerPage(browser, long);
      await peerLong.page.close();
      const openBig = await openTab(page, "Big", "BIG-END");
      const peerBig = await peerPage(browser, big);
      await peerBig.page.close();
      opens.long.push([openLong, peerLong.ms]);
      opens.big.push([openBig, peerBig.ms]);
    }
    const openLoad = `${openLoadBefore} → ${loadNow()}`;
    for (const [key, label] of [
      ["long", "100 kB"],
      ["big", "1 MB"],
    ]) {
      const rows = opens[key];
      const ratio = median(rows.map((r) => r[0] / r[1]));
      recordFigure({
        figure: `editor open of a ${label} note ÷ plain contenteditable with the editor's CSS`,
        value: ratio,
        unit: "×",
        target: key === "big" ? "≤ 3×" : "",
        met: key === "big" ? ratio <= 3 : null,
        load: openLoad,
      });
      say(
        `open ${label} note to editable and its first screen laid out and painted, median of ${rows.length} rounds (load ${openLoad}): editor ${fmt(median(rows.map((r) => r[0])))} ms, plain contenteditable ${fmt(median(rows.map((r) => r[1])))} ms, ratio ${fmt(median(rows.map((r) => r[0] / r[1])))} (rounds: ${rows.map((r) => fmt(r[0] / r[1])).join(", ")})`,
      );
    }

    for (const [name, sentinel, text] of [
      ["Long", "LONG-END", long],
      ["Big", "BIG-END", big],
    ]) {
      await openTab(page, name, sentinel);
      await page.evaluate(installLatencyProbe, ".orv-editor .bn-editor");
      await placeCaretMid(page, ".orv-editor .bn-editor", ".bn-inline-content");
      const p = await peerPage(browser, text);
      await p.page.evaluate(installLatencyProbe, "#peer");
      await placeCaretMid(p.page, "#peer", "p");
      // one key in the editor, then one in the plain contenteditable: interleaved pairs
      const loadBefore = loadNow();
      const editorLat = [];
      const peerLat = [];
      for (let i = 0; i < KEYS; i++) {
        editorLat.push(...(await typeMeasured(page, 1)));
        peerLat.push(...(await typeMeasured(p.page, 1)));
      }
      const load = `${loadBefore} → ${loadNow()}`;
      await p.page.close();
      const em = median(editorLat);
      const pm = median(peerLat);
      const ratio = median(editorLat.map((x, i) => x / peerLat[i]));
      const kB = Math.round(Buffer.byteLength(text) / 1000);
      say(
        `keystroke to paint, ${name.toLowerCase()} note (${kB} kB, ${KEYS} keys in interleaved pairs): editor median ${fmt(em)} ms (p90 ${fmt(pct(editorLat, 90))}), ` +
          `plain contenteditable median ${fmt(pm)} ms (p90 ${fmt(pct(peerLat, 90))}), ratio ${fmt(ratio)} (median of the pairs' ratios); median under 16 ms: ${em < 16 ? "yes" : "NO"}; load ${load}`,
      );
      const long100 = name === "Long";
      recordFigure({
        figure: `editor keystroke to paint, ${kB} kB note, ÷ plain contenteditable`,
        value: ratio,
        unit: "×",
        target: long100 ? "≤ 1.5×" : "",
        met: long100 ? ratio <= 1.5 : null,
        load,
      });
      recordFigure({
        figure: `editor keystroke to paint, ${kB} kB note`,
        value: em,
        unit: " ms",
        target: long100 ? "< 16 ms" : "",
        met: long100 ? em < 16 : null,
        load,
      });
    }
    if (errors.length) say(`page errors: ${errors.join(" | ")}`);
  } finally {
    await stop();
  }
  writeResults("editor.txt", lines);
}

runMain(main);
