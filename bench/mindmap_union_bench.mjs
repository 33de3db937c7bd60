// The unified mind map over many maps: 100 ".xmind" files of 50 topics each in one folder,
// opened as one editor in headless Chromium through the real local bridge, and one edit made in
// it. No other program does this job, so the figures stand against fixed targets:
//   open   opening → every file listed and read through the bridge, the union composed, packed,
//          opened, its first sheet measured, fitted and painted (target under 1,500 ms);
//   write  the edit → its one file written, less the union's 400 ms wait (target under 300 ms).
// One uncounted opening first loads the editor's code.
//
//   node bench/mindmap_union_bench.mjs [runs=5] [maps=100] [topics=50]
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// Results: bench/results/mindmap_union.txt.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import {
  launchChromium,
  median,
  report,
  requireWeb,
  startBridge,
  web,
} from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const vite = await import(pathToFileURL(requireWeb.resolve("vite")).href);
const RUNS = Number(process.argv[2] ?? 5);
const MAPS = Number(process.argv[3] ?? 100);
const TOPICS = Number(process.argv[4] ?? 50);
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
      lib: {
        entry: join(web, "e2e/harness/mindmap-union.ts"),
        formats: ["iife"],
        name: "MindmapUnion",
        fileName: () => "bundle.js",
      },
    },
  });
  const { output } = Array.isArray(out) ? out[0] : out;
  const css = output
    .filter((o) => o.type === "asset" && o.fileName.endsWith(".css"))
    .map((o) => String(o.source));
  const style = `document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(css.join("\n"))} }));`;
  return `${style}\n${output.find((o) => o.type === "chunk").code}`;
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), "orvane-mindmap-union-bench-"));
  const { lines, say } = report();
  const server = createServer((_, res) =>
    res
      .writeHead(200, { "Content-Type": "text/html" })
      .end("<!doctype html><html><body style=margin:0></body></html>"),
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const bridge = await startBridge([folder], [origin]);
  const browser = await launchChromium(["--no-sandbox", "--disable-gpu"]);
  const script = await harnessScript();
  const runs = { open: [], write: [] };
  try {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
    });
    await context.addInitScript(
      (conn) => localStorage.setItem("orvane:bridge", conn),
      JSON.stringify({ url: bridge.url, token: bridge.token }),
    );
    for (let run = -1; run < RUNS; run++) {
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(origin);
      await page.addScriptTag({ content: script });
      // every run opens the maps as written afresh (the last run's edit undone)
      await page.evaluate(
        ([root, maps, topics]) =>
          window.MindmapUnion.seedMaps(root, maps, topics),
        [folder, MAPS, TOPICS],
      );
      const t = await page.evaluate(
        (root) => window.MindmapUnion.timeUnion(root),
        folder,
      );
      await page.close();
      if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
      if (t.written.length !== 1)
        throw new Error(
          `one edit wrote ${t.written.length} files: ${t.written.join(", ")}`,
        );
      if (run < 0) {
        say(`union: ${t.sheets} sheets of ${TOPICS} topics`);
        continue;
      }
      runs.open.push(t.openMs);
      runs.write.push(t.writeMs);
      say(
        `run ${run + 1}: open ${fmt(t.openMs)} ms (apart, warm: reading the files ${fmt(t.readMs)} ms, composing, packing and unpacking the union ${fmt(t.composeMs)} ms); edit to ${t.written[0]} written ${fmt(t.writeMs)} ms after the wait`,
      );
    }
    const open = median(runs.open);
    const write = median(runs.write);
    const met = (v, target) => (v < target ? "met" : "NOT met");
    say(
      `median of ${RUNS}: open ${fmt(open)} ms (target < 1500: ${met(open, 1500)}), write ${fmt(write)} ms after the 400 ms wait (target < 300: ${met(write, 300)})`,
    );
    say(
      `load average during the run: ${loadavg()
        .map((l) => l.toFixed(2))
        .join(" ")}`,
    );
  } finally {
    await browser.close();
    await bridge.stop();
    server.close();
    rmSync(folder, { recursive: true, force: true });
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(
    join(here, "results", "mindmap_union.txt"),
    lines.join("\n") + "\n",
  );
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
