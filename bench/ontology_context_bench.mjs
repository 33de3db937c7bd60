// The ontology context for agent prompts in the desktop application under Xvfb, through the
// page's real channel to the back end and its graph engine, on a workspace whose database holds
// 20,000 entities (17,000 pumps each feeding one of 2,000 tanks, 1,000 inspections of pumps, all
// with their embeddings) and 200 analysed documents. Timed in the same run, in interleaved pairs:
// - ours: the context built afresh (its minute-long snapshot dropped first) for a request of two
//   terms, and rendered: the status and open, the five graph reads, the semantic search, the
//   selection, the packaging and the Korean block;
// - the peer: the same five graph reads (statistics, the graph of 5,000 nodes, the schema, 2,000
//   objects, the analysis markers) made directly through `graphClient`, in parallel.
//   Target: ours at most 1.3 × the peer.
// - a second build of the same request within the minute, over the kept snapshot.
//   Target: at most 5 ms (median).
// Driven by WebDriver. Results: bench/results/ontology-context.txt.
//   bench/ontology_context_bench.sh [runs]   (default 9; needs the build's application)
import { mkdirSync, writeFileSync } from "node:fs";
import { cpus } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { inPage, startDesktop } from "./lib/desktop.mjs";
import {
  bundleForPage,
  median,
  pairs,
  pairsLine,
  recordFigure,
  recordRatio,
  report,
} from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 9);
const PUMPS = 17_000;
const TANKS = 2_000;
const INSPECTIONS = 1_000;
const MARKERS = 200;
const TARGET = 1.3;
const SECOND_MS = 5;
// rows a Cypher statement of the load; entities that share one source note
const BATCH = 2_000;
const SOURCE_EVERY = 500;

const SCHEMA = [
  {
    apiName: "Pump",
    display: "펌프",
    primaryKey: "tag",
    properties: [
      { apiName: "tag", type: "string" },
      { apiName: "flow", type: "integer" },
      { apiName: "site", type: "string" },
    ],
    links: [
      { apiName: "feeds", targetType: "Tank", cardinality: "MANY_TO_ONE" },
    ],
    actions: [
      {
        apiName: "service",
        display: "점검",
        parameters: [
          {
            name: "pump",
            type: "objectReference",
            objectType: "Pump",
            required: true,
          },
        ],
      },
      {
        apiName: "retire",
        display: "폐기",
        parameters: [
          {
            name: "pump",
            type: "objectReference",
            objectType: "Pump",
            required: true,
          },
        ],
      },
    ],
  },
  {
    apiName: "Tank",
    display: "탱크",
    primaryKey: "name",
    properties: [{ apiName: "name", type: "string" }],
  },
];

/** A Cypher string literal. */
const lit = (text) => `'${text.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`;

/**
 * The fixture, as the ingest and binding commands store it (sources list, bound type, key and
 * props, version 0), written through the Cypher command in statements of BATCH rows (the ingest
 * command merges row by row, each its own commit: far too slow for this size); then every
 * entity's embedding through the reindex command, the schema and the analysis markers.
 */
async function load(session, root) {
  const invoke = (cmd, args) =>
    inPage(
      session,
      `return await window.__ORVANE__.invoke(input[0], input[1]);`,
      [cmd, args],
    );
  const query = (cypher) => invoke("graphdb_query", { root, cypher });
  const opened = await invoke("graphdb_open", { root });
  if (!opened?.connected) throw new Error(`open: ${JSON.stringify(opened)}`);
  const docs = (i) =>
    JSON.stringify([
      {
        kind: "note",
        ref: `Plant${i - (i % SOURCE_EVERY)}.md`,
        title: "Plant",
      },
    ]);
  // each tank, then the pumps feeding it and the inspections of those pumps, so that the first
  // 5,000 entities and relations (what the context loads) hold whole neighbourhoods
  const pump = (i) => ({
    id: `obj:pump:${i}`,
    kind: "object",
    name: `pump${i}`,
    type: "Pump",
    summary: `Pump ${i} of site ${i % 40}, feeding tank ${i % TANKS}`,
    props: { tag: `pump${i}`, flow: i % 90, site: `site${i % 40}` },
    edge: { t: `obj:tank:${i % TANKS}`, p: "feeds" },
  });
  const inspection = (i) => ({
    id: `act:inspection:${i}`,
    kind: "activity",
    name: `inspection${i}`,
    type: "Inspection",
    summary: "",
    props: null,
    edge: { t: `obj:pump:${i * 17}`, p: "checks" },
  });
  const grouped = [];
  for (let k = 0; k < TANKS; k++) {
    grouped.push({
      id: `obj:tank:${k}`,
      kind: "object",
      name: `tank${k}`,
      type: "Tank",
      summary: "",
      props: { name: `tank${k}` },
    });
    for (let j = k; j < PUMPS; j += TANKS) {
      grouped.push(pump(j));
      if (j % 17 === 0 && j / 17 < INSPECTIONS)
        grouped.push(inspection(j / 17));
    }
  }
  const all = grouped.map((e, i) => ({ ...e, docs: docs(i) }));
  for (let at = 0; at < all.length; at += BATCH) {
    const rows = all
      .slice(at, at + BATCH)
      .map(
        (e) =>
          `{id: ${lit(e.id)}, kind: ${lit(e.kind)}, name: ${lit(e.name)}, type: ${lit(e.type)}, summary: ${lit(e.summary)}, docs: ${lit(e.docs)}, ` +
          `objectType: ${lit(e.props ? e.type : "")}, key: ${lit(e.props ? e.name : "")}, props: ${lit(e.props ? JSON.stringify(e.props) : "")}}`,
      );
    await query(
      `UNWIND [${rows.join(", ")}] AS r CREATE (:Entity {id: r.id, kind: r.kind, name: r.name, type: r.type, summary: r.summary, attrs: '', docs: r.docs, ` +
        `objectType: r.objectType, primaryKey: r.key, props: r.props, version: 0, embedding: '', inferredTypes: '[]'})`,
    );
  }
  const edges = all
    .filter((e) => e.edge)
    .map((e) => ({ s: e.id, t: e.edge.t, p: e.edge.p, doc: e.docs }));
  for (let at = 0; at < edges.length; at += BATCH) {
    const rows = edges
      .slice(at, at + BATCH)
      .map(
        (e) =>
          `{s: ${lit(e.s)}, t: ${lit(e.t)}, p: ${lit(e.p)}, doc: ${lit(e.doc)}}`,
      );
    await query(
      `UNWIND [${rows.join(", ")}] AS r MATCH (a:Entity {id: r.s}), (b:Entity {id: r.t}) CREATE (a)-[:REL {predicate: r.p, doc: r.doc}]->(b)`,
    );
  }
  // the reindex may outlast the driver's 30 s script limit: started in the page, then polled
  await inPage(
    session,
    `window.__reindexed = null;
     window.__ORVANE__.invoke("graphdb_reindex_embeddings", { root: input[0] }).then((v) => (window.__reindexed = { v }), (e) => (window.__reindexed = { e: String(e) }));`,
    [root],
  );
  for (;;) {
    const done = await inPage(session, `return window.__reindexed;`);
    if (done?.e) throw new Error(`reindex: ${done.e}`);
    if (done) break;
    await new Promise((r) => setTimeout(r, 500));
  }
  await inPage(
    session,
    `const { graphClient, normalizeObjectType } = window.OntologyContextBench;
     const [root, schema, markers] = input;
     await graphClient.ingestSchema(root, schema.map((t) => normalizeObjectType(t)), true);
     for (let i = 0; i < markers; i++) await graphClient.markAnalyzedDoc(root, "ontology", "Plant" + i + ".md", "t" + i);
     return true;`,
    [root, SCHEMA, MARKERS],
  );
  const stats = await invoke("graphdb_ontology_stats", { root });
  if (
    stats.objects !== PUMPS + TANKS ||
    stats.activities !== INSPECTIONS ||
    stats.relations !== PUMPS + INSPECTIONS
  )
    throw new Error(`fixture: ${JSON.stringify(stats)}`);
}

/** Two terms naming a pump of the loaded graph and the tank it feeds (both among the 5,000 nodes the context loads). */
const pickTerms = (session, root) =>
  inPage(
    session,
    `const { graphClient } = window.OntologyContextBench;
     const g = await graphClient.ontologyGraph(input[0], 5000);
     const names = new Map(g.nodes.map((n) => [n.id, n.name]));
     const e = g.edges.find((x) => x.predicate === "feeds" && names.has(x.source) && names.has(x.target));
     if (!e) throw new Error("no pump and tank in the loaded graph");
     return [names.get(e.source), names.get(e.target)];`,
    [root],
  );

async function main() {
  const { lines, say } = report();
  const code = await bundleForPage(
    "e2e/harness/ontology-context.ts",
    "OntologyContextBench",
  );
  const desktop = await startDesktop("ontoctx", "# Plant\n");
  const { session, folder } = desktop;
  try {
    await session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    const t0 = Date.now();
    await load(session, folder);
    const loadMs = Date.now() - t0;
    const terms = await pickTerms(session, folder);
    const seconds = [];
    let shape = null;
    const ours = async (i) => {
      const got = await inPage(
        session,
        `const H = window.OntologyContextBench;
         const [root, terms] = input;
         const builder = H.createOntologyContextBuilder(H.graphClient);
         H.clearOntologySnapshot();
         let t = performance.now();
         const first = H.renderOntologyContext(await builder.build(root, { terms }));
         const ms = performance.now() - t;
         t = performance.now();
         const ctx = await builder.build(root, { terms });
         const again = H.renderOntologyContext(ctx);
         const second = performance.now() - t;
         if (!ctx.available || again !== first) throw new Error("context: " + JSON.stringify({ available: ctx.available, same: again === first }));
         return { ms, second, chars: first.length, entities: ctx.entities.length, relations: ctx.relations.length, instances: ctx.instances.length, truncated: ctx.truncated };`,
        [folder, terms],
      );
      if (got.entities === 0)
        throw new Error(`no entity selected for ${terms.join(" ")}`);
      if (i >= 0) seconds.push(got.second);
      shape = got;
      return got;
    };
    const peer = () =>
      inPage(
        session,
        `const { graphClient } = window.OntologyContextBench;
         const root = input[0];
         const t = performance.now();
         const [stats, graph, schema, objects, markers] = await Promise.all([
           graphClient.ontologyStats(root),
           graphClient.ontologyGraph(root, 5000),
           graphClient.ontologySchema(root),
           graphClient.listObjects(root, "", 2000),
           graphClient.listAnalyzedDocs(root, "ontology"),
         ]);
         const ms = performance.now() - t;
         if (graph.nodes.length !== 5000 || objects.length !== 2000 || markers.length !== input[1] || schema.objectTypes.length !== 2 || stats.objects === 0)
           throw new Error("reads: " + JSON.stringify({ nodes: graph.nodes.length, objects: objects.length, markers: markers.length }));
         return { ms };`,
        [folder, MARKERS],
      );
    const r = await pairs(RUNS, ours, peer);
    recordRatio(
      "ontology context built afresh and rendered (20,000 entities) ÷ its five graph reads made directly",
      r,
      TARGET,
    );
    const second = median(seconds);
    recordFigure({
      figure:
        "ontology context, second build within the minute (20,000 entities)",
      value: second,
      unit: " ms",
      target: `≤ ${SECOND_MS} ms`,
      met: second <= SECOND_MS,
      load: r.load,
    });
    say(
      `Ontology context in the desktop application (${new Date().toISOString()}, ${cpus().length} cores)`,
    );
    say(
      `  workspace: ${PUMPS + TANKS} objects, ${INSPECTIONS} activities, ${PUMPS + INSPECTIONS} relations, ${MARKERS} markers (loaded in ${(loadMs / 1000).toFixed(1)} s)`,
    );
    say(
      `  request: terms ${JSON.stringify(terms)}; the block: ${shape.chars} characters, ${shape.entities} entities, ${shape.relations} relations, ${shape.instances} instances, truncated ${shape.truncated}`,
    );
    say(
      `  ${pairsLine("context built afresh and rendered", r, "the five reads directly")}`,
    );
    say(`  target at most ${TARGET} ×: ${r.ratio <= TARGET ? "yes" : "NO"}`);
    say(
      `  second build within the minute: median ${second.toFixed(2)} ms of ${seconds.length} (${seconds.map((x) => x.toFixed(2)).join(" ")}); target at most ${SECOND_MS} ms: ${second <= SECOND_MS ? "yes" : "NO"}`,
    );
  } finally {
    await desktop.close();
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(
    join(here, "results", "ontology-context.txt"),
    lines.join("\n") + "\n",
  );
}

await main();
