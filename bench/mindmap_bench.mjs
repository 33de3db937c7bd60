// The mind-map editor on a large map: a 5,000-topic ".xmind" file (a root with branches of ten
// children each, every tenth topic with a memo, labels and a priority) opened in headless Chromium
// through the real local bridge, and one edit made in it. No other program does this job, so the
// figures stand against fixed targets:
//   open   the file read through the bridge → every topic measured, laid out, fitted and painted
//          (target under 1,000 ms);
//   edit   Tab on a topic → the next frame laid out with the new topic (target under 50 ms);
//   hand   Tab → the change packed and handed to the host (target under 200 ms);
//          both for the later of three edits in a page (its code compiled), the first beside them.
// One uncounted opening first loads the editor's code.
//
//   node bench/mindmap_bench.mjs [runs=5] [topics=5000]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Results: bench/results/mindmap.txt.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { launchChromium, median, report, requireWeb, startBridge, web } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const vite = await import(pathToFileURL(requireWeb.resolve("vite")).href);
const RUNS = Number(process.argv[2] ?? 5);
const TOPICS = Number(process.argv[3] ?? 5000);
const fmt = (n) => n.toFixed(1);

async function harnessScript() {
  const out = await vite.build({
    configFile: false,
    logLevel: "silent",
    root: web,
    resolve: { alias: { "@": web } },
    define: {
      "process.env.NODE_ENV": JSON.stringify("production"),
      "process.env.NEXT_PUBLIC_SERVICE_ADDRESSES": "undefined",
      "process.env.NEXT_PUBLIC_SHARE_SERVER_URL": "undefined",
    },
    build: {
      write: false,
      minify: true,
      lib: { entry: join(web, "e2e/harness/mindmap-editor.ts"), formats: ["iife"], name: "Mindmap", fileName: () => "bundle.js" },
    },
  });
  const { output } = Array.isArray(out) ? out[0] : out;
  const css = output.filter((o) => o.type === "asset" && o.fileName.endsWith(".css")).map((o) => String(o.source));
  const style = `document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(css.join("\n"))} }));`;
  return `${style}\n${output.find((o) => o.type === "chunk").code}`;
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), "orvane-mindmap-bench-"));
  const { lines, say } = report();
  const server = createServer((_, res) => res.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><html><body style=margin:0></body></html>"));
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const bridge = await startBridge([folder], [origin]);
  const browser = await launchChromium(["--no-sandbox", "--disable-gpu"]);
  const script = await harnessScript();
  const runs = { open: [], read: [], edit: [], hand: [], warmEdit: [], warmHand: [] };
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
    for (let run = -1; run < RUNS; run++) {
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(origin);
      await page.addScriptTag({ content: script });
      const t = await page.evaluate(([root, rel, n]) => window.Mindmap.timeMindmap(root, rel, n), [folder, `map-${run + 1}.xmind`, TOPICS]);
      await page.close();
      if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
      if (run < 0) {
        say(`map: ${t.topics} topics shown`);
        continue;
      }
      runs.open.push(t.openMs);
      runs.read.push(t.readMs);
      runs.edit.push(t.editMs);
      runs.hand.push(t.handMs);
      runs.warmEdit.push(t.warmEditMs);
      runs.warmHand.push(t.warmHandMs);
      say(
        `run ${run + 1}: open ${fmt(t.openMs)} ms (read ${fmt(t.readMs)} ms); first edit to its frame ${fmt(t.editMs)} ms, handed over ${fmt(t.handMs)} ms; ` +
          `later edits ${fmt(t.warmEditMs)} ms, ${fmt(t.warmHandMs)} ms`,
      );
    }
    const open = median(runs.open);
    const edit = median(runs.warmEdit);
    const hand = median(runs.warmHand);
    const met = (v, target) => (v < target ? "met" : "NOT met");
    say(
      `median of ${RUNS}: open ${fmt(open)} ms (read ${fmt(median(runs.read))} ms; target < 1000: ${met(open, 1000)}), ` +
        `edit ${fmt(edit)} ms (target < 50: ${met(edit, 50)}), hand-over ${fmt(hand)} ms (target < 200: ${met(hand, 200)}); ` +
        `the first edit in a fresh page (code not yet compiled): ${fmt(median(runs.edit))} ms, ${fmt(median(runs.hand))} ms`,
    );
    say(`load average during the run: ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  } finally {
    await browser.close();
    await bridge.stop();
    server.close();
    rmSync(folder, { recursive: true, force: true });
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "mindmap.txt"), lines.join("\n") + "\n");
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
