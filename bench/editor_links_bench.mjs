// Typing in a 100 kB note full of wiki links, image embeds, bare addresses (link cards), audio
// links and Mermaid blocks, in headless Chromium over the static export (browser storage seeded
// through local storage): keystroke-to-paint latency (keydown to the next animation frame after
// the DOM changed) with the editor's five link extensions on, against the same note in the same
// editor with their plugins taken out, in alternating rounds of the same run. Target: the median
// with them on at most 1.2 × the median without.
// Results: bench/results/editor-links.txt.
//   cd web && npx next build --webpack && node ../bench/editor_links_bench.mjs [keys per round] [rounds]
import {
  median,
  pageWithErrors,
  pct,
  report,
  runMain,
  seedBrowserWorkspace,
  startExport,
  writeResults,
  recordFigure,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";
import {
  installLatencyProbe,
  placeCaretMid,
  typeMeasured,
} from "./lib/typing.mjs";

const KEYS = Number(process.argv[2] ?? 40);
const ROUNDS = Number(process.argv[3] ?? 3);
const ROOT = "browser";
const PLUGINS = [
  "orvWikilink",
  "orvImageEmbed",
  "orvMermaidEmbed",
  "orvAudioEmbed",
  "orvLinkPreview",
];

/** About `bytes` of Markdown in sections full of links and embeds; its last line holds `sentinel`. */
function linkedNote(bytes, sentinel) {
  let text = "";
  for (let i = 0; Buffer.byteLength(text) < bytes; i++) {
    text += `## Section ${i}\n\n`;
    text += `Notes on [[Topic ${i}]] and [[Project ${i % 37}|the project]], see also [[Area ${i % 11}#Part|its part]] and [[Person ${i % 53}]].\n\n`;
    text += `![[figure-${i}.png]] beside ![[diagram ${i % 7}.png|300]] and a line of plain words to type in.\n\n`;
    text += `https://example.com/article/${i}\n\n`;
    text += `The meeting [recording](_files/meeting-${i}.m4a) with [[Minutes ${i}]] and [the design](https://www.figma.com/file/AbC${i}/Flow).\n\n`;
    if (i % 10 === 0)
      text += "```mermaid\ngraph TD; A" + i + "-->B" + i + "\n```\n\n";
  }
  return `${text}The very last line ${sentinel}.\n`;
}

const fmt = (n) => n.toFixed(1);

/** The caret at the end of the plain-words paragraph in the middle of the note (it holds two embeds). */
const caretMid = (page) =>
  placeCaretMid(
    page,
    ".orv-editor .bn-editor",
    ".bn-inline-content",
    "plain words",
  );

/** Takes the link extensions' plugins out of the editor (`on` false) or puts them back. */
async function setExtensions(page, on) {
  await page.evaluate(
    ([names, on]) => {
      const editor = document.querySelector(".orv-editor .ProseMirror").editor;
      window.__orvPlugins ??= editor.state.plugins.filter((p) =>
        names.some((n) => p.key.startsWith(`${n}$`)),
      );
      if (window.__orvPlugins.length !== names.length)
        throw new Error(`found ${window.__orvPlugins.length} of the plugins`);
      for (const p of window.__orvPlugins) {
        if (on) editor.registerPlugin(p);
        else editor.unregisterPlugin(p.key.replace(/\$$/, ""));
      }
    },
    [PLUGINS, on],
  );
  // the widgets come and go, pictures fail to resolve, diagrams draw: let it settle
  await page.waitForTimeout(on ? 2500 : 800);
}

/** The functions that took most of the profile's time themselves (PROFILE=1). */
function printProfile(profile) {
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const key = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}:${n.callFrame.columnNumber}`;
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  console.log(
    [...self]
      .sort((a, b) => b[1] - a[1])
      .slice(0, 30)
      .map(([k, v]) => `${v.toFixed(0)} ms ${k}`)
      .join("\n"),
  );
}

async function main() {
  const note = linkedNote(100_000, "LINKS-END");
  const { origin: base, browser, stop } = await startExport();
  const { lines, say } = report();
  try {
    const { page, errors } = await pageWithErrors(browser, {
      viewport: { width: 1280, height: 900 },
    });
    await seedBrowserWorkspace(page, ROOT, [["Linked.md", note]]);
    await page.goto(base + "/");
    await page.waitForFunction(
      () =>
        document
          .querySelector(".orv-editor .bn-editor[contenteditable=true]")
          ?.textContent.includes("LINKS-END"),
      null,
      { timeout: 60000 },
    );
    await page.waitForTimeout(3000);
    const counts = await page.evaluate(() => ({
      links: document.querySelectorAll(".orv-wikilink").length,
      embeds: document.querySelectorAll(".orv-img-embed").length,
      cards: document.querySelectorAll(".orv-linkpreview").length,
      players: document.querySelectorAll(".orv-audio-embed").length,
      diagrams: document.querySelectorAll(".orv-mermaid-embed").length,
    }));
    say(
      `note: ${Buffer.byteLength(note)} bytes; drawn: ${counts.links} link parts, ${counts.embeds} image embeds, ${counts.cards} link cards, ${counts.players} audio players, ${counts.diagrams} diagrams`,
    );
    await page.evaluate(installLatencyProbe, ".orv-editor .bn-editor");
    const on = [];
    const off = [];
    const roundRatios = [];
    const loadBefore = loadNow();
    for (let round = 0; round < ROUNDS; round++) {
      await caretMid(page);
      const cdp =
        process.env.PROFILE && round === 0
          ? await page.context().newCDPSession(page)
          : null;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
        await cdp.send("Profiler.start");
      }
      const roundOn = await typeMeasured(page, KEYS);
      on.push(...roundOn);
      if (cdp) printProfile((await cdp.send("Profiler.stop")).profile);
      await setExtensions(page, false);
      await caretMid(page);
      const roundOff = await typeMeasured(page, KEYS);
      off.push(...roundOff);
      await setExtensions(page, true);
      // a round is one pair: its keys with the extensions on, then off
      roundRatios.push(median(roundOn) / median(roundOff));
    }
    const load = `${loadBefore} → ${loadNow()}`;
    const mOn = median(on);
    const mOff = median(off);
    const ratio = median(roundRatios);
    recordFigure({ figure: "editor keystroke, link extensions on ÷ off, 100 kB note", value: ratio, unit: "×", target: "≤ 1.2×", met: ratio <= 1.2, load });
    say(
      `keystroke to paint (${ROUNDS} rounds of ${KEYS} keys each): extensions on median ${fmt(mOn)} ms (p90 ${fmt(pct(on, 90))}), ` +
        `off median ${fmt(mOff)} ms (p90 ${fmt(pct(off, 90))}), ratio ${ratio.toFixed(2)} (median of the ${ROUNDS} rounds' ratios); at most 1.2: ${ratio <= 1.2 ? "yes" : "NO"}; load ${load}`,
    );
    if (errors.length) say(`page errors: ${errors.join(" | ")}`);
  } finally {
    await stop();
  }
  writeResults("editor-links.txt", lines);
}

runMain(main);
