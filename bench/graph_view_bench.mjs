// The graph view in the desktop application under Xvfb, opened in instance mode over a workspace
// whose database holds 20,000 entities (600 of them drawn): from the rail button's click to the
// first frame with ink on the canvas, the view's database open and reads included, in a freshly
// loaded page each run. Target: under 1 s (no peer shows this view). Driven by WebDriver.
// Results: bench/results/graph-view.txt.
//   bench/graph_view_bench.sh [runs]   (default 7; needs the build's application)
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { startDesktop } from "./lib/desktop.mjs";
import { loadLine, median, recordFigure, report } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 7);
const ENTITIES = 20_000;
const RELATIONS = 30_000;
// rows a statement: the fixture is written through the Cypher command, one statement a batch (the
// ingest command merges row by row, each its own commit, some 15 ms a row on a loaded machine, a
// quarter of an hour for this fixture); each statement stays well inside the driver's 30 s script limit
const BATCH = 2_000;

const invoke = (session, cmd, args) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ORVANE__.invoke(arguments[0], arguments[1]).then(done, (e) => done({ thrown: String(e) }));`,
    [cmd, args],
  );

/** A Cypher string literal. */
const lit = (text) => `'${text.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`;
const sources = (at) => lit(JSON.stringify([{ kind: "note", ref: `Doc${at}.md`, title: `Doc${at}` }]));

/**
 * The fixture, with the columns the ingest command writes (the embeddings left empty: the view
 * does not read them): entities in batches, each batch's relations between entities stored so far.
 */
async function load(session, root) {
  const query = async (cypher) => {
    const got = await invoke(session, "graphdb_query", { root, cypher });
    if (got?.thrown) throw new Error(got.thrown);
  };
  const opened = await invoke(session, "graphdb_open", { root });
  if (!opened?.connected) throw new Error(`open: ${JSON.stringify(opened)}`);
  for (let at = 0; at < ENTITIES; at += BATCH) {
    const rows = Array.from({ length: BATCH }, (_, i) => `{id: ${lit(`obj:e${at + i}`)}, kind: ${lit((at + i) % 5 ? "object" : "activity")}, name: ${lit(`Entity ${at + i}`)}}`);
    await query(
      `UNWIND [${rows.join(", ")}] AS r CREATE (:Entity {id: r.id, kind: r.kind, name: r.name, type: 'Thing', summary: '', attrs: '', docs: ${sources(at)}, ` +
        `objectType: '', primaryKey: '', props: '', version: 0, embedding: '', inferredTypes: '[]'})`,
    );
    const links = Array.from({ length: (RELATIONS * BATCH) / ENTITIES }, (_, i) => `{s: ${lit(`obj:e${at + ((i * 7) % BATCH)}`)}, t: ${lit(`obj:e${(at + i * 13 + 1) % (at + BATCH)}`)}}`);
    await query(`UNWIND [${links.join(", ")}] AS r MATCH (a:Entity {id: r.s}), (b:Entity {id: r.t}) CREATE (a)-[:REL {predicate: 'rel', doc: ${sources(at)}}]->(b)`);
  }
  const stats = await invoke(session, "graphdb_ontology_stats", { root });
  if (stats?.thrown) throw new Error(stats.thrown);
  return stats;
}

async function once(session) {
  await session.execute("location.reload(); return true;");
  await new Promise((r) => setTimeout(r, 300));
  await session.waitForPage();
  for (let i = 0; i < 200; i++) {
    if (await session.execute(`return !!document.querySelector('[data-rail="graph"]');`)) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  const got = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const probe = document.createElement("canvas"); probe.width = 64; probe.height = 48;
     const ctx = probe.getContext("2d", { willReadFrequently: true });
     // the commands the page sends from the click on, each with the time it was sent (the shell's
     // interface is frozen; its calls go out as window events)
     const calls = [];
     const sent = (e) => calls.push({ cmd: String(e.detail).split("\\n")[1], at: performance.now() - t0 });
     window.addEventListener("orvane:call", sent);
     const t0 = performance.now();
     document.querySelector('[data-rail="graph"]').click();
     let switched = false;
     const at = {};
     const look = () => {
       if (performance.now() - t0 > 20000) return done({ thrown: "no frame in 20 s" + (switched ? "" : " (no Instances button)") });
       if (!switched) {
         const b = [...document.querySelectorAll(".orv-graph__header button")].find((x) => ["Instances", "인스턴스", "インスタンス"].includes(x.textContent));
         if (b) { b.click(); switched = true; }
       }
       if (switched && at.legend == null && document.querySelector(".orv-graph__legend")) at.legend = performance.now() - t0;
       const c = switched && document.querySelector(".orv-graph__host canvas");
       if (c && at.canvas == null) (at.canvas = performance.now() - t0), (at.frames = 0);
       if (c) at.frames++;
       if (c && c.width > 0) {
         ctx.clearRect(0, 0, 64, 48);
         ctx.drawImage(c, 0, 0, 64, 48);
         const d = ctx.getImageData(0, 0, 64, 48).data;
         for (let i = 3; i < d.length; i += 4) if (d[i] > 0) { window.removeEventListener("orvane:call", sent); return done({ ms: performance.now() - t0, nodes: [...document.querySelectorAll(".orv-graph__legend span")].map((x) => x.textContent).join(", "), calls, at }); }
       }
       requestAnimationFrame(look);
     };
     requestAnimationFrame(look);`,
  );
  if (got.thrown) throw new Error(got.thrown);
  return got;
}

async function main() {
  const { lines, say } = report();
  const { session, folder, close } = await startDesktop("graphview", "# Graph\n");
  try {
    await session.execute(
      `localStorage.setItem("orvane:workspace-root", arguments[0]);
       localStorage.setItem("orvane:workspace-tabs", JSON.stringify([arguments[0]])); return true;`,
      [folder],
    );
    const t0 = Date.now();
    const stats = await load(session, folder);
    const loadS = (Date.now() - t0) / 1000;
    await once(session); // warm-up
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await once(session));
    const ms = median(runs.map((r) => r.ms));
    say(`graph view, instance mode over ${stats.objects + stats.activities} entities and ${stats.relations} relations (loaded in ${loadS.toFixed(1)} s; legend: ${runs[0].nodes}):`);
    say(`  rail click to first inked frame, median of ${RUNS}: ${ms.toFixed(0)} ms (min ${Math.min(...runs.map((r) => r.ms)).toFixed(0)}, max ${Math.max(...runs.map((r) => r.ms)).toFixed(0)}); target under 1000 ms: ${ms < 1000 ? "yes" : "NO"}`);
    say(`  runs: ${runs.map((r) => r.ms.toFixed(0)).join(" ")}`);
    recordFigure({ figure: `graph view over ${ENTITIES} entities: rail click to first inked frame`, value: ms, unit: " ms", target: "< 1000 ms", met: ms < 1000 });
    const stage = (k) => median(runs.map((r) => r.at[k] ?? NaN)).toFixed(0);
    say(`  medians: the graph's data drawn as legend at ${stage("legend")} ms, the renderer's canvas there at ${stage("canvas")} ms, first ink at ${ms.toFixed(0)} ms, ${stage("frames")} frames after the canvas`);
    say(`  commands sent in the last run (ms after the click): ${runs[runs.length - 1].calls.map((c) => `${c.cmd} ${c.at.toFixed(0)}`).join(", ") || "none seen"}`);
    // the view's reads alone, as the page sees them (median of 5 each), in a fresh page: with the
    // view open its renderer still animates and the answers wait for its frames
    await session.execute("location.reload(); return true;");
    await new Promise((r) => setTimeout(r, 300));
    await session.waitForPage();
    const timed = async (cmd, args) => {
      const ms = [];
      for (let i = 0; i < 5; i++) {
        const got = await session.executeAsync(
          `const done = arguments[arguments.length - 1]; const t = performance.now();
           window.__ORVANE__.invoke(arguments[0], arguments[1]).then(() => done(performance.now() - t), (e) => done(String(e)));`,
          [cmd, args],
        );
        if (typeof got !== "number") throw new Error(`${cmd}: ${got}`);
        ms.push(got);
      }
      return `${cmd} ${median(ms).toFixed(0)} ms`;
    };
    const reads = [
      await timed("graphdb_open", { root: folder }),
      await timed("graphdb_ontology_schema", { root: folder }),
      await timed("graphdb_ontology_graph", { root: folder, limit: 600 }),
    ];
    say(`  the reads alone: ${reads.join(", ")}`);
    say(`  ${loadLine()}`);
  } finally {
    await close();
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(join(here, "results", "graph-view.txt"), lines.join("\n") + "\n");
}

await main();
