// One AI run recorded into a run log at its budget (2 MiB of runs with Korean titles and details,
// which the web view keeps at two bytes a character), in headless Chromium and (when ORVANE_EXE
// names the built application and a display is set) in the desktop web view, against a bare
// `JSON.stringify` of the same list with the new run first plus `localStorage.setItem` of it in
// the same page. Ours re-reads the stored log (so that appends between awaits keep each other),
// repairs it, walks the budget and writes it. Each pair runs in the page, ours then the peer.
// Target: ≤ 2×.
//
//   cd web && node ../bench/hub_records_bench.mjs [pairs=15]
//   ORVANE_EXE=build/src/orvane DISPLAY=:N node bench/hub_records_bench.mjs   (adds the desktop web view)
//
// Results: bench/results/hub_records.txt and the figures table.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { startDesktop, inPage } from "./lib/desktop.mjs";
import {
  bundleForPage,
  launchChromium,
  openScriptPage,
  pairsLine,
  recordRatio,
  report,
  serveBlankPage,
  writeResults,
} from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const PAIRS = Number(process.argv[2] ?? 15);

// Runs in the page: fills the log to its budget, then times `pairs` interleaved pairs.
const PAGE_RUN = `
  const [pairs] = input;
  const { recordRun, readRuns, runLogKey, runLogSizeBytes, RUN_LOG_SETTINGS_KEY } = window.hubBench;
  const root = "/home/me/Work";
  localStorage.clear();
  localStorage.setItem(RUN_LOG_SETTINGS_KEY, JSON.stringify({ maxSizeMb: 2 }));
  const detail = "워크스페이스의 문서를 분석했습니다. ".repeat(40);
  const runs = [];
  for (let i = 0; i < 1400; i++)
    runs.push({ id: "run-" + i, at: new Date(Date.now() - i * 1000).toISOString(), kind: "ontology", status: "ok", title: "온톨로지 추출 " + i, detail, counts: { objects: i } });
  // more than fits: the first record's own budget walk cuts the list to its budget
  localStorage.setItem(runLogKey(root), JSON.stringify({ runs }));
  recordRun(root, { kind: "ontology", title: "채움", detail });
  const size = runLogSizeBytes(root);
  const count = readRuns(root).length;
  const ours = [];
  const peer = [];
  const now = () => performance.now();
  for (let p = -1; p < pairs; p++) {
    let t = now();
    recordRun(root, { kind: "ontology", title: "온톨로지 추출", detail, counts: { objects: p } });
    const a = now() - t;
    const list = readRuns(root);
    const next = { id: "peer-" + p, at: new Date().toISOString(), kind: "ontology", status: "ok", title: "온톨로지 추출", detail, counts: { objects: p } };
    t = now();
    localStorage.setItem("bench:peer", JSON.stringify({ runs: [next, ...list.slice(0, list.length - 1)] }));
    const b = now() - t;
    localStorage.removeItem("bench:peer");
    if (p >= 0) {
      ours.push(a);
      peer.push(b);
    }
  }
  return { ours, peer, size, count };
`;

const middle = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const asPairs = (got, load) => {
  const ratios = got.ours.map((x, i) => x / got.peer[i]);
  return {
    ours: middle(got.ours),
    peer: middle(got.peer),
    ratio: middle(ratios),
    ratios,
    count: got.ours.length,
    load,
  };
};

const script = await bundleForPage(
  resolve(here, "lib/hub_records_page.ts"),
  "hubBench",
);
const { lines, say } = report();
say(
  `One run recorded into a run log at its budget (${PAIRS} interleaved pairs in the page)`,
);

const blank = await serveBlankPage();
const browser = await launchChromium(["--no-sandbox", "--disable-gpu"]);
try {
  const context = await browser.newContext();
  const { page } = await openScriptPage(
    context,
    blank.origin,
    `${script}\nwindow.hubBench = hubBench;`,
  );
  const load = loadNow();
  const got = await page.evaluate(
    new Function("input", `return (async () => { ${PAGE_RUN} })();`),
    [PAIRS],
  );
  const r = asPairs(got, `${load} → ${loadNow()}`);
  say(
    `  Chromium: log ${got.count} runs, ${(got.size / 1_048_576).toFixed(2)} MiB as stored`,
  );
  say(pairsLine("  Chromium record vs stringify + setItem", r, "bare write"));
  recordRatio("chromium record ÷ bare write", r, 2);
} finally {
  await browser.close();
  blank.close();
}

if (process.env.ORVANE_EXE && process.env.DISPLAY) {
  const app = await startDesktop("hub", "# Readme\n");
  try {
    await inPage(
      app.session,
      `const s = document.createElement("script"); s.textContent = input[0] + "\\nwindow.hubBench = hubBench;"; document.head.append(s); if (!window.hubBench) throw new Error("the bundle did not load"); return true;`,
      [script],
    );
    const load = loadNow();
    const got = await inPage(app.session, PAGE_RUN, [PAIRS]);
    const r = asPairs(got, `${load} → ${loadNow()}`);
    say(
      `  desktop web view: log ${got.count} runs, ${(got.size / 1_048_576).toFixed(2)} MiB as stored`,
    );
    say(pairsLine("  desktop record vs stringify + setItem", r, "bare write"));
    recordRatio("desktop record ÷ bare write", r, 2);
  } finally {
    await app.close();
  }
}
writeResults("hub_records.txt", lines);
