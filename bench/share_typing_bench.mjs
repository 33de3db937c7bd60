// Typing in a note inside a folder shared to the web (2,000 notes in the folder; the editor saves
// 700 ms after the last key and every save rebuilds and sends the folder's share), against the
// same typing in a note of an unshared folder, in alternating rounds of the same run, in headless
// Chromium over the static export and the real bridge, with a stand-in share server on 127.0.0.1.
// Targets: keystroke-to-paint median shared at most 1.2 × unshared; refreshes never pile up (at
// most one request per save, the last one within 3 s of the last save); the server ends holding
// the note's final text.
// Results: bench/results/share-typing.txt.
//   cd web && npx next build --webpack && node ../bench/share_typing_bench.mjs [seconds per side] [rounds]
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { median, pct, report, startPages, waitForServer, web, recordFigure } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";
import { installLatencyProbe, typeMeasured } from "./lib/typing.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const { startShareServer } = await import(pathToFileURL(join(web, "e2e", "share-server.mjs")).href);

const SECONDS = Number(process.argv[2] ?? 30);
const ROUNDS = Number(process.argv[3] ?? 3);
const NOTES = 2000;
const fmt = (n) => n.toFixed(1);

function seedFolder() {
  const root = mkdtempSync(join(tmpdir(), "orvane-share-bench-"));
  mkdirSync(join(root, "shared"));
  mkdirSync(join(root, "plain"));
  for (let i = 0; i < NOTES; i++) {
    writeFileSync(join(root, "shared", `Note ${i}.md`), `---\ntitle: Note ${i}\n---\n\nSome words of note ${i} with [[Note ${(i + 1) % NOTES}]].\n`);
  }
  const typed = "---\ntitle: Typed\n---\n\nA paragraph to type in: \n";
  writeFileSync(join(root, "shared", "Typed.md"), typed);
  writeFileSync(join(root, "plain", "Typed.md"), typed);
  return root;
}

/** Types for `ms` in bursts of 10 keys, each followed by a pause that lets the editor save; answers the latencies and the bursts. */
async function typeFor(page, ms) {
  const out = [];
  let bursts = 0;
  let lastKey = 0;
  const end = Date.now() + ms;
  while (Date.now() < end) {
    out.push(...(await typeMeasured(page, 10)));
    lastKey = Date.now();
    bursts++;
    await page.waitForTimeout(800);
  }
  return { latencies: out, bursts, lastKey };
}

async function caretAtEnd(page) {
  await page.locator(".orv-editor .bn-editor[contenteditable=true] .bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.waitForTimeout(200);
}

async function openTab(page, label, relPath) {
  await page.locator(`.orv-tab[title="${relPath}"]`).click();
  await page.waitForFunction((rel) => document.querySelector(".orv-tab--active")?.getAttribute("title") === rel, relPath);
  await page.waitForTimeout(500);
  void label;
}

async function main() {
  const root = seedFolder();
  const server = await startShareServer();
  const pages = await startPages([root]);
  const { lines, say } = report();
  try {
    await waitForServer(pages.origin);
    // the folder's share, as the dialog would have made it
    const created = await (
      await fetch(`${server.url}/api/shares`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title: "shared", kind: "folder", markdown: '{"files":[]}', category: null }) })
    ).json();
    mkdirSync(join(root, ".orvane"), { recursive: true });
    const entry = { root, relPath: "shared", shareId: created.id, url: created.url, hasPassword: false, category: null, kind: "folder" };
    writeFileSync(join(root, ".orvane", "shares.json"), JSON.stringify({ version: 1, updatedAt: Date.now(), device: "web", data: [entry] }));

    const page = await pages.browser.newPage({ viewport: { width: 1280, height: 900 } });
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.addInitScript(
      ([conn, root, addresses, shares]) => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("orvane:bridge", conn);
        localStorage.setItem("orvane:workspace-root", root);
        localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
        localStorage.setItem("orvane:service-addresses", addresses);
        localStorage.setItem(`orvane:shared:${root}`, shares);
        localStorage.setItem(`orvane:opendocs:${root}`, JSON.stringify({ tabs: ["shared/Typed.md", "plain/Typed.md"], active: "shared/Typed.md" }));
      },
      [JSON.stringify({ url: pages.bridge.url, token: pages.bridge.token }), root, JSON.stringify({ shareServer: server.url }), JSON.stringify([entry])],
    );
    await page.goto(`${pages.origin}/`);
    await page.waitForSelector(".orv-editor .bn-editor[contenteditable=true]", { timeout: 60000 });
    await page.waitForTimeout(3000);
    await page.evaluate(installLatencyProbe, ".orv-main");

    const shared = [];
    const plain = [];
    const slice = (SECONDS * 1000) / ROUNDS;
    let saves = 0;
    let sharedEnd = 0;
    const patches = () => server.requests.filter((r) => r.method === "PATCH").length;
    const roundRatios = [];
    const loadBefore = loadNow();
    for (let round = 0; round < ROUNDS; round++) {
      await openTab(page, "shared", "shared/Typed.md");
      await caretAtEnd(page);
      const s = await typeFor(page, slice);
      shared.push(...s.latencies);
      saves += s.bursts;
      sharedEnd = s.lastKey;
      await page.waitForTimeout(1500);
      await openTab(page, "plain", "plain/Typed.md");
      await caretAtEnd(page);
      const p = (await typeFor(page, slice)).latencies;
      plain.push(...p);
      // a round is one pair: its shared keys, then its unshared ones
      roundRatios.push(median(s.latencies) / median(p));
      await page.waitForTimeout(1500);
    }
    const load = `${loadBefore} → ${loadNow()}`;
    const ratio = median(roundRatios);
    recordFigure({ figure: `typing in a shared folder of ${NOTES} notes ÷ unshared, keystroke to paint`, value: ratio, unit: "×", target: "≤ 1.2×", met: ratio <= 1.2, load });
    // settle: the last save and its refresh
    let finalText = "";
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline) {
      finalText = readFileSync(join(root, "shared", "Typed.md"), "utf8").split("\n---\n").slice(1).join("\n---\n").trim();
      const content = server.shares.get(created.id)?.content ?? "";
      const files = content ? JSON.parse(content).files : [];
      const typed = files.find((f) => f.path === "Typed.md");
      if (typed && typed.markdown.trim() === finalText) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    const content = server.shares.get(created.id)?.content ?? "";
    const files = content ? JSON.parse(content).files : [];
    const typed = files.find((f) => f.path === "Typed.md");
    const holds = typed != null && typed.markdown.trim() === finalText;
    const patchTimes = server.requests.filter((r) => r.method === "PATCH").map((r) => r.at);
    const lastPatchAfter = patchTimes.length ? (patchTimes.at(-1) - sharedEnd) / 1000 : NaN;
    const mS = median(shared);
    const mP = median(plain);
    say(`folder: ${NOTES} notes shared as one folder page; typing ${SECONDS} s per side in ${ROUNDS} alternating rounds`);
    say(
      `keystroke to paint: shared median ${fmt(mS)} ms (p90 ${fmt(pct(shared, 90))}, ${shared.length} keys), unshared median ${fmt(mP)} ms (p90 ${fmt(pct(plain, 90))}, ${plain.length} keys), ratio ${ratio.toFixed(2)} (median of the ${ROUNDS} rounds' ratios); at most 1.2: ${ratio <= 1.2 ? "yes" : "NO"}; load ${load}`,
    );
    say(
      `share refreshes: ${patches()} updates for ${saves} bursts of typing in the shared note (each followed by a save, and one more save when its tab is left); bundle of ${files.length} documents; last update ${fmt(lastPatchAfter)} s after the shared note's last key; piling up: ${patches() <= saves + ROUNDS && lastPatchAfter < 3 ? "no" : "YES"}`,
    );
    say(`the server holds the note's final text: ${holds ? "yes" : "NO"}`);
    if (errors.length) say(`page errors: ${errors.join(" | ")}`);
  } finally {
    await pages.stop();
    await server.stop();
    rmSync(root, { recursive: true, force: true });
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "share-typing.txt"), lines.join("\n") + "\n");
}

await main();
