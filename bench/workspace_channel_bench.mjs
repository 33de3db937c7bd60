// The workspace's listing, link index and scan on the two roads the pages take: the desktop
// application's window channel (`window.__ORVANE__.invoke` in its web view, timed in the page from
// the call to the answer's value in hand) and the local bridge (GET over loopback with the token,
// the body parsed, timed in Node), on the same folder made by the workspace benchmark's generator
// (nested shape, 5 wiki links a note). Figures per command: each road's median, the ratio of the
// channel to the bridge (interleaved pairs, the median of the pairs' ratios, the load beside), and
// the peak of the web and the main process across the channel's calls (VmHWM, reset first). The
// link index is read as the pages read it, in pages of 5,000 until its total. The scan answers
// every note's text, so it runs on a smaller folder (the desktop pages never ask for it; the
// browser's own storage does). Both roads watch the folders first, as the pages do (the desktop's
// page calls workspace_watch, the browser's opens the bridge's /api/watch socket): the link index
// and the listing of a watched folder are kept in line by its watcher's events, while an unwatched
// one is brought in line again at every call.
//   bench/lib/desktop_node.sh workspace_channel_bench.mjs [notes=250000] [scanNotes=20000] [pairs=5]
// (bench/workspace_bench.sh runs it at its end)
// Needs the build (the application, the bridge and build/bench/orvane_workspace_bench); run under
// bench/lib/desktop_node.sh (ORVANE_EXE, DISPLAY). Results: bench/results/workspace-channel.txt.
import { randomBytes } from "node:crypto";
import { rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { appProcesses, generateWorkspace, inPage, resetPeak, startDesktop, statusKiB } from "./lib/desktop.mjs";
import { startBridge } from "./lib/pages.mjs";
import { loadNow, pairs, pairsLine, recordFigure } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const NOTES = Number(process.argv[2] ?? 250000);
const SCAN_NOTES = Number(process.argv[3] ?? 20000);
const PAIRS = Number(process.argv[4] ?? 5);
const PAGE = 5000;

const generate = (count) => generateWorkspace("orvane-bench-channel", count);

const kib = statusKiB;

// In the page: one command, or the link index's pages, through the window channel; answers the
// time and how many entries came back.
const CHANNEL = `
  const [kind, root, page] = input;
  const invoke = window.__ORVANE__.invoke;
  const t0 = performance.now();
  let count = 0;
  if (kind === "links") {
    let offset = 0, total = Infinity;
    while (offset < total) {
      const p = await invoke("link_index_page", { root, offset, limit: page });
      total = p.total;
      if (p.notes.length === 0) break;
      offset += p.notes.length;
      count += p.notes.length;
    }
  } else {
    count = (await invoke(kind, { root })).length;
  }
  return { ms: performance.now() - t0, count };`;

// The folder watched through the bridge as a browser page watches it: its /api/watch WebSocket held
// open (the upgraded socket answered; closed at the end).
function watchOnBridge(bridge, root) {
  return new Promise((resolve, reject) => {
    const url = new URL(`${bridge.url}/api/watch?${new URLSearchParams({ root, token: bridge.token })}`);
    const req = request(url, {
      headers: {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": randomBytes(16).toString("base64"),
      },
    });
    req.on("upgrade", (_res, socket) => {
      socket.on("error", () => undefined);
      resolve(socket);
    });
    req.on("response", (res) => reject(new Error(`/api/watch: ${res.statusCode}`)));
    req.on("error", reject);
    req.end();
  });
}

async function bridgeRoad(bridge, kind, root) {
  const get = async (path, query) => {
    const res = await fetch(`${bridge.url}${path}?${new URLSearchParams(query)}`, { headers: { Authorization: `Bearer ${bridge.token}` } });
    if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  const t0 = performance.now();
  let count = 0;
  if (kind === "links") {
    let offset = 0,
      total = Infinity;
    while (offset < total) {
      const p = await get("/api/links/page", { root, offset: String(offset), limit: String(PAGE) });
      total = p.total;
      if (p.notes.length === 0) break;
      offset += p.notes.length;
      count += p.notes.length;
    }
  } else {
    count = (await get(kind === "workspace_scan" ? "/api/scan" : "/api/notes", { root })).length;
  }
  return { ms: performance.now() - t0, count };
}

const lines = [`The workspace on the window channel and the bridge (${new Date().toISOString().replace(/\.\d+Z$/, "Z")}, Xvfb, WebDriver; nested workspaces, 5 links a note)`];
const big = generate(NOTES);
const small = SCAN_NOTES === NOTES ? big : generate(SCAN_NOTES);
let app;
let bridge;
const sockets = [];
let failed = false;
try {
  app = await startDesktop("channel", "# bench\n");
  // a first reading of a large folder's link index builds it, longer than the driver's 30 s for a script
  await app.session.driver.request("POST", `/session/${app.session.id}/timeouts`, { script: 600_000 });
  bridge = await startBridge([big, small]);
  for (const root of new Set([big, small])) {
    await inPage(app.session, `await window.__ORVANE__.invoke("workspace_watch", { root: input[0] }); return true;`, [root]);
    sockets.push(await watchOnBridge(bridge, root));
  }
  const { main, web } = appProcesses();
  for (const [kind, root, count, label] of [
    ["workspace_list_notes", big, NOTES, "workspace_list_notes"],
    ["links", big, NOTES, "link index, every page of 5,000"],
    ["workspace_scan", small, SCAN_NOTES, "workspace_scan"],
  ]) {
    resetPeak(main);
    resetPeak(web);
    const before = { main: kib(main, "VmRSS"), web: kib(web, "VmRSS") };
    const r = await pairs(
      PAIRS,
      () => inPage(app.session, CHANNEL, [kind, root, PAGE]),
      () => bridgeRoad(bridge, kind, root),
    );
    for (const side of [r.lastOurs, r.lastPeer])
      if (side.count !== count) throw new Error(`${label}: ${side.count} entries, not ${count}`);
    const peak = { main: kib(main, "VmHWM"), web: kib(web, "VmHWM") };
    const mb = (k) => `${(k / 1024).toFixed(0)} MB`;
    lines.push(
      `${label} (${count} notes): ${pairsLine("window channel", r, "bridge")}`,
      `  during the channel's calls: web process ${mb(before.web)} → peak ${mb(peak.web)}, main process ${mb(before.main)} → peak ${mb(peak.main)}`,
    );
    recordFigure({ figure: `${label} (${count} notes), window channel ÷ bridge`, value: r.ratio, unit: "×", load: r.load });
    recordFigure({ figure: `${label} (${count} notes), window channel`, value: r.ours, unit: " ms", load: r.load });
    recordFigure({ figure: `${label} (${count} notes), web process peak over its start`, value: (peak.web - before.web) / 1024, unit: " MB", load: r.load });
  }
} catch (error) {
  failed = true;
  console.error(error);
  lines.push(`not measured: ${String(error?.message ?? error).split("\n")[0]}`);
} finally {
  for (const socket of sockets) socket.destroy();
  await app?.close().catch(() => undefined);
  await bridge?.stop?.();
  for (const dir of new Set([big, small])) {
    rmSync(dir, { recursive: true, force: true });
    rmSync(`${dir}.search-index`, { recursive: true, force: true });
  }
}
lines.push(`load average at the end: ${loadNow()}`);
writeFileSync(join(here, "results", "workspace-channel.txt"), `${lines.join("\n")}\n`);
console.log(lines.join("\n"));
if (failed) process.exit(1);
