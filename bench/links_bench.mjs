// Link maintenance after a rename, through the real page and the real local bridge, against
// `rg -l` with `sed -i` doing the same rewrite on a copy of the workspace in the same run.
//
//   cd web && node scripts/gen-commands.mjs && npx next build --webpack
//   node ../bench/links_bench.mjs [notes=20000] [linking=200] [runs=5]
//   (DETAIL=1 lists every bridge request of a run; PROFILE=1 prints the page's busiest functions)
//
// The bridge program is ORVANE_BRIDGE_EXE when set, else build/src/orvane-bridge of this checkout.
// The workspace: `notes` notes in 100 folders under "Areas" (about 600 bytes each, full front
// matter), a note "Target.md" at the top, and `linking` of the notes linking to it: a quarter with
// a wiki link ("[[Target]]"), a quarter with a Markdown link ("[the target](../../Target.md)"),
// half with both. Each run renames the target in the sidebar tree (Target → Renamed 1 →
// Renamed 2 …) and is timed from the Enter that commits the rename to the end of the last note
// save the page makes (the page's resource timings: the rename request, the scan (narrowed by the
// back end to the notes that may name the moved note), the reads and the saves; one request a note, or a batch of notes a request where the bridge takes them). The
// peer, on a copy kept in step: `mv` of the note, then `rg -l -F <old name>` over the copy piped to
// one `sed -i` with the two rewrites, timed from its start to its exit. Every run checks that
// exactly the linking notes were saved (the page's batches counted as it sends them) and that each
// one's text equals the peer's.
// Results: bench/results/links.txt.
import { spawnSync } from "node:child_process";
import {
  cpSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startPages, upperMedian as median, pairRatio, recordFigure } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));

const NOTES = Number(process.argv[2] ?? 20000);
const LINKING = Number(process.argv[3] ?? 200);
const RUNS = Number(process.argv[4] ?? 5);
const FOLDERS = 100;

/** A note in the form the note codec writes it, so that a save with unchanged meta writes the same front matter. */
function noteText(i, title, body) {
  const id = `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`;
  return `---\nid: ${id}\ntitle: ${title}\ncreated: "2026-01-01T00:00:00.000Z"\nupdated: "2026-01-01T00:00:00.000Z"\n---\n\n${body}`;
}

const FILLER =
  "Notes on the week: what was planned, what was done and what is left. The meeting moved to Thursday; the draft goes out after it. " +
  "Numbers from the last report are in the table below, with the open questions at the end.\n\n| Item | Owner | State |\n|---|---|---|\n| Plan | Ana | open |\n| Budget | Ben | done |\n";

/** Generates the workspace; answers the linking notes' paths. */
function generate(folder) {
  const linking = [];
  const every = Math.floor(NOTES / LINKING);
  for (let f = 0; f < FOLDERS; f++)
    mkdirSync(join(folder, "Areas", `Area ${f}`), { recursive: true });
  writeFileSync(
    join(folder, "Target.md"),
    noteText(999999, "Target", "The note every link leads to.\n"),
  );
  for (let i = 0; i < NOTES; i++) {
    const rel = `Areas/Area ${i % FOLDERS}/Note ${i}.md`;
    let body = `# Note ${i}\n\n${FILLER}\nSee also [[Note ${(i + 1) % NOTES}]] and [a picture](_files/pic%20${i}.png).\n`;
    if (i % every === 0 && linking.length < LINKING) {
      const n = linking.length;
      const wiki = n % 2 === 0 || n % 4 === 1;
      const md = n % 2 === 1 || n % 4 === 0;
      if (wiki) body += "\nAs [[Target]] says.\n";
      if (md) body += "\nRead [the target](../../Target.md) first.\n";
      linking.push(rel);
    }
    writeFileSync(join(folder, rel), noteText(i, `Note ${i}`, body));
  }
  return linking;
}

/** How the Markdown links name the note `name` after a rewrite ("../Target.md" before the first). */
const mdUrl = (name) =>
  name === "Target" ? "../../Target.md" : `${encodeURIComponent(name)}.md`;

/** The peer on the copy: the note moved, then rg finds the notes naming it and one sed rewrites them. */
function peerRename(copy, from, to) {
  const pattern = (s) => s.replace(/[.[\]*^$\\/]/g, "\\$&");
  const replacement = (s) => s.replace(/[&\\/]/g, "\\$&");
  const quote = (s) => `'${s.replace(/'/g, "'\\''")}'`;
  const wikiFrom = `[[${from}]]`;
  const mdFrom = `(${mdUrl(from)})`;
  const sed = [
    `s/${pattern(wikiFrom)}/${replacement(`[[${to}]]`)}/g`,
    `s/${pattern(mdFrom)}/${replacement(`(${mdUrl(to)})`)}/g`,
  ];
  const script =
    `mv ${quote(`${from}.md`)} ${quote(`${to}.md`)} && ` +
    `rg -l -F --null -g '*.md' -e ${quote(wikiFrom)} -e ${quote(mdFrom)} . | xargs -0 -r sed -i -e ${quote(sed[0])} -e ${quote(sed[1])}`;
  const t = process.hrtime.bigint();
  const r = spawnSync("bash", ["-c", script], { cwd: copy, encoding: "utf8" });
  const ms = Number(process.hrtime.bigint() - t) / 1e6;
  if (r.status !== 0) throw new Error(`the peer failed: ${r.stderr}`);
  return ms;
}

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "orvane-links-bench-"));
  const folder = join(scratch, "ws");
  const copy = join(scratch, "copy");
  mkdirSync(folder);
  const made = Date.now();
  const linking = generate(folder);
  cpSync(folder, copy, { recursive: true });
  console.log(
    `${NOTES} notes in ${FOLDERS} folders, ${linking.length} linking to Target.md; generated in ${((Date.now() - made) / 1000).toFixed(1)} s`,
  );

  const { origin, bridge, browser, stop } = await startPages([folder]);
  const page = [];
  const peer = [];
  try {
    await new Promise((r) => setTimeout(r, 300));
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
    });
    const tab = await context.newPage();
    const errors = [];
    tab.on("pageerror", (e) => errors.push(e.message));
    tab.on("console", (m) => process.env.DETAIL && console.log(m.text()));
    await tab.addInitScript(
      ([conn, root, detail]) => {
        performance.setResourceTimingBufferSize(1_000_000);
        window.__detail = detail;
        // the notes each batch request carries (their bodies are not in the resource timings)
        window.__batched = { read: 0, write: 0 };
        const fetch0 = window.fetch;
        window.fetch = (input, init) => {
          const m = /\/api\/notes\/(read|write)$/.exec(String(input));
          if (m && typeof init?.body === "string") {
            const body = JSON.parse(init.body);
            window.__batched[m[1]] += (
              m[1] === "read" ? body.relPaths : body.notes
            ).length;
          }
          return fetch0(input, init);
        };
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("orvane:bridge", conn);
        localStorage.setItem("orvane:workspace-root", root);
        localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
        // the moment Enter commits a rename in the tree
        addEventListener(
          "keydown",
          (e) => {
            if (
              e.key === "Enter" &&
              e.target instanceof HTMLElement &&
              e.target.classList.contains("orv-page__rename")
            )
              window.__renameAt = performance.now();
          },
          true,
        );
      },
      [
        JSON.stringify({ url: bridge.url, token: bridge.token }),
        folder,
        process.env.DETAIL === "1",
      ],
    );
    await tab.goto(`${origin}/`);
    let name = "Target";
    await tab
      .locator(`.orv-page[data-path="${name}.md"]`)
      .waitFor({ timeout: 60_000 });
    // the listings settle before the first rename, and the page's own writes of opening are past
    // their echo window (a refresh of the listings 2 s after the last own write)
    await tab.waitForTimeout(3000);

    for (let run = 0; run < RUNS; run++) {
      const next = `Renamed ${run + 1}`;
      await tab.evaluate(() => {
        performance.clearResourceTimings();
        window.__batched = { read: 0, write: 0 };
      });
      const row = tab.locator(`.orv-page[data-path="${name}.md"]`);
      await row.hover();
      await row.locator(".orv-page__more").click();
      await tab.locator(".orv-menu__item", { hasText: "Rename" }).click();
      const field = tab.locator(".orv-page__rename");
      await field.fill(next);
      const cdp = process.env.PROFILE ? await context.newCDPSession(tab) : null;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
        await cdp.send("Profiler.start");
      }
      await field.press("Enter");
      // every linking note rewritten on disk
      const want = (rel) => {
        const text = readFileSync(join(folder, rel), "utf8");
        return (
          text.includes(`[[${next}]]`) || text.includes(`(${mdUrl(next)})`)
        );
      };
      for (let waited = 0; !linking.every(want); waited += 20) {
        if (waited > 120_000)
          throw new Error(`run ${run + 1}: the notes were not rewritten`);
        await new Promise((r) => setTimeout(r, 20));
      }
      // the page's last save has ended by now; a moment for its timing entry
      await tab.waitForTimeout(300);
      if (cdp) {
        const { profile } = await cdp.send("Profiler.stop");
        const self = new Map();
        const byId = new Map(profile.nodes.map((n) => [n.id, n]));
        const dt = profile.timeDeltas;
        profile.samples.forEach((id, i) => {
          const n = byId.get(id);
          const key = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}`;
          self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
        });
        console.log(
          [...self]
            .sort((a, b) => b[1] - a[1])
            .slice(0, 25)
            .map(([k, v]) => `${v.toFixed(0)} ms ${k}`)
            .join("\n"),
        );
      }
      const timing = await tab.evaluate((bridgeUrl) => {
        const entries = performance
          .getEntriesByType("resource")
          .filter((e) => e.name.startsWith(`${bridgeUrl}/api/`));
        const at = (re) =>
          entries.filter((e) => re.test(e.name.slice(bridgeUrl.length)));
        const saves = at(/^\/api\/note$|^\/api\/notes\/write$/);
        const reads = at(/^\/api\/note\?|^\/api\/notes\/read$/);
        const single = (list) =>
          list.filter((e) => !e.name.includes("/api/notes/")).length;
        const scan = at(/^\/api\/scan(?:\?|\/naming$)/);
        const rename = at(/^\/api\/note\/rename$/);
        const span = (list) =>
          list.length
            ? [
                Math.min(...list.map((e) => e.startTime)),
                Math.max(...list.map((e) => e.responseEnd)),
              ]
            : [NaN, NaN];
        if (window.__detail) {
          const t0 = window.__renameAt;
          console.log(
            entries
              .map(
                (e) =>
                  `${(e.startTime - t0).toFixed(0)}-${(e.responseEnd - t0).toFixed(0)} ${e.name.slice(bridgeUrl.length, bridgeUrl.length + 40)}`,
              )
              .join("\n"),
          );
        }
        return {
          readSpan: span(reads),
          saveSpan: span(saves),
          start: window.__renameAt,
          renameEnd: rename.length ? rename[0].responseEnd : NaN,
          scanStart: scan.length ? scan[0].startTime : NaN,
          scanEnd: scan.length ? scan[0].responseEnd : NaN,
          reads: single(reads) + window.__batched.read,
          saves: single(saves) + window.__batched.write,
          requests: reads.length + saves.length,
          lastSave: saves.length
            ? Math.max(...saves.map((e) => e.responseEnd))
            : NaN,
        };
      }, bridge.url);
      if (timing.saves !== linking.length)
        throw new Error(
          `run ${run + 1}: ${timing.saves} notes saved, not ${linking.length}`,
        );
      const peerMs = peerRename(copy, name, next);
      let differ = 0;
      for (const rel of linking)
        if (
          readFileSync(join(folder, rel), "utf8") !==
          readFileSync(join(copy, rel), "utf8")
        )
          differ++;
      if (differ > 0)
        throw new Error(
          `run ${run + 1}: ${differ} notes differ from the peer's rewrite`,
        );
      const ms = timing.lastSave - timing.start;
      page.push(ms);
      peer.push(peerMs);
      console.log(
        `run ${run + 1}: page ${ms.toFixed(0)} ms (rename answered ${(timing.renameEnd - timing.start).toFixed(0)} ms, scan ${(timing.scanStart - timing.start).toFixed(0)}–${(timing.scanEnd - timing.start).toFixed(0)} ms, ` +
          `${timing.reads} notes read (${timing.requests} requests with the saves) ${(timing.readSpan[0] - timing.start).toFixed(0)}–${(timing.readSpan[1] - timing.start).toFixed(0)} ms, ${timing.saves} saved from ${(timing.saveSpan[0] - timing.start).toFixed(0)} ms, last save ended ${ms.toFixed(0)} ms); peer mv + rg -l + sed -i ${peerMs.toFixed(0)} ms; ratio ${(ms / peerMs).toFixed(2)}×`,
      );
      name = next;
      // the refresh that follows the echo window of this run's writes is over before the next
      await tab.waitForTimeout(3000);
    }
    if (errors.length) throw new Error(`page errors: ${errors.join("; ")}`);
    await context.close();
  } finally {
    await stop();
    rmSync(scratch, { recursive: true, force: true });
  }
  const p = median(page);
  const q = median(peer);
  // each run is one pair (the page, then the peer on the copy): the median of the runs' own ratios
  const ratio = pairRatio(page, peer);
  recordFigure({ figure: `links of ${LINKING} of ${NOTES} notes rewritten after a rename ÷ mv + rg -l + sed -i`, value: ratio, unit: "×", target: "≤ 3×", met: ratio <= 3 });
  const lines = [
    `Link maintenance (${new Date().toISOString().replace(/\.\d+Z$/, "Z")}, ${cpus().length} cores, ${RUNS} runs, medians)`,
    `Workspace: ${NOTES} notes in ${FOLDERS} folders under ${tmpdir()}, ${LINKING} linking to the renamed note (wiki and Markdown links).`,
    "Page: the rename committed in the sidebar tree (Enter) → the last rewritten note saved through the bridge (headless Chromium).",
    "Peer: mv + rg -l -F + one sed -i with the two rewrites, on a copy kept in step.",
    "",
    `page ${p.toFixed(0)} ms, peer ${q.toFixed(0)} ms, ratio ${ratio.toFixed(2)}× (median of the runs' ratios; target ≤ 3×) ${ratio <= 3 ? "OK" : "OVER"}; load ${loadNow()}`,
    `runs: page ${page.map((x) => x.toFixed(0)).join(", ")} ms; peer ${peer.map((x) => x.toFixed(0)).join(", ")} ms`,
  ];
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "links.txt"), `${lines.join("\n")}\n`);
  console.log(`\n${lines.join("\n")}`);
}

await main();
