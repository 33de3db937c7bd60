// An object action in the desktop application under Xvfb, through the page's real channel to the
// back end and its graph engine, on a workspace whose database holds 20,000 typed entities
// (18,000 pumps each feeding one of 2,000 tanks). The action "service" compiles to five edits
// (a new pump, a change of the referenced pump pinned at its version, two new relations with
// their cardinality checks, the deletion of an old relation). Timed in the same run, alternating:
// - the action's own work without the reasoning refresh: schema read, argument checks, the two
//   references read (one call), the link checks, then the three database checks, the batch and
//   its log (one call);
// - the bare apply and log of the same five edits through the same client (the peer).
//   Target: the action at most 1.5 × the bare apply and log.
// - the action end to end, with the reasoning refresh over the whole graph (reported).
// Driven by WebDriver. Results: bench/results/object-action.txt.
//   bench/object_action_bench.sh [runs]   (default 9; needs the build's application)
import { mkdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { startDesktop, inPage } from "./lib/desktop.mjs";
import { bundleForPage, median, report, pairRatio, recordFigure } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 9);
const PUMPS = 18_000;
const TANKS = 2_000;
// rows a Cypher statement of the load; entities that share one source note
const BATCH = 2_000;
const SOURCE_EVERY = 500;

const SCHEMA = [
  {
    apiName: "Pump",
    primaryKey: "tag",
    properties: [
      { apiName: "tag", type: "string" },
      { apiName: "flow", type: "integer" },
    ],
    links: [
      { apiName: "feeds", targetType: "Tank", cardinality: "MANY_TO_ONE" },
      { apiName: "backup", targetType: "Tank", cardinality: "ONE_TO_ONE" },
    ],
    actions: [
      {
        apiName: "service",
        parameters: [
          {
            name: "pump",
            type: "objectReference",
            objectType: "Pump",
            required: true,
          },
          {
            name: "tank",
            type: "objectReference",
            objectType: "Tank",
            required: true,
          },
          { name: "tag", required: true },
          { name: "flow", type: "integer" },
          { name: "oldTank" },
        ],
        validations: [
          { kind: "regex", parameter: "tag", pattern: "^[a-z]+-\\d+$" },
        ],
        operations: [
          {
            op: "createObject",
            objectType: "Pump",
            properties: { tag: "{{tag}}", flow: "{{flow}}" },
          },
          {
            op: "modifyObject",
            target: "{{pump}}",
            properties: { flow: "{{flow}}" },
          },
          {
            op: "createRelation",
            from: "obj:pump:{{tag}}",
            to: "{{tank}}",
            predicate: "feeds",
          },
          {
            op: "createRelation",
            from: "{{pump}}",
            to: "{{tank}}",
            predicate: "backup",
          },
          {
            op: "deleteRelation",
            from: "{{pump}}",
            to: "{{oldTank}}",
            predicate: "feeds",
          },
        ],
      },
    ],
  },
  {
    apiName: "Tank",
    primaryKey: "name",
    properties: [{ apiName: "name", type: "string" }],
  },
];

/** A Cypher string literal. */
const lit = (text) => `'${text.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`;

/**
 * The fixture, as the ingest and binding commands store it (their sources list, bound type, key
 * and props, version 0), written through the Cypher command in statements of BATCH rows (the
 * ingest command merges row by row, each its own commit: a quarter of an hour for this fixture);
 * then every entity's embedding through the reindex command, and the schema. The sources are
 * those of the former load, one note per 500 entities.
 */
async function load(session, root) {
  const invoke = async (cmd, args) => {
    const got = await inPage(session, `return await window.__ORVANE__.invoke(input[0], input[1]);`, [cmd, args]);
    return got;
  };
  const query = (cypher) => invoke("graphdb_query", { root, cypher });
  const opened = await invoke("graphdb_open", { root });
  if (!opened?.connected) throw new Error(`open: ${JSON.stringify(opened)}`);
  for (const cypher of [
    "MATCH ()-[r:INFERRED_REL]->() DELETE r",
    "MATCH (v:OntologyViolation) DELETE v",
    "MATCH ()-[r:REL]->() DELETE r",
    "MATCH (e:Entity) DELETE e",
  ])
    await query(cypher);
  const all = [
    ...Array.from({ length: PUMPS }, (_, i) => ({
      id: `obj:pump:p-${i}`,
      type: "Pump",
      key: `p-${i}`,
      props: { flow: 1, tag: `p-${i}` },
    })),
    ...Array.from({ length: TANKS }, (_, i) => ({
      id: `obj:tank:t-${i}`,
      type: "Tank",
      key: `t-${i}`,
      props: { name: `t-${i}` },
    })),
  ].map((e, i) => ({
    ...e,
    docs: JSON.stringify([{ kind: "note", ref: `Plant${i - (i % SOURCE_EVERY)}.md`, title: "Plant" }]),
  }));
  for (let at = 0; at < all.length; at += BATCH) {
    const rows = all
      .slice(at, at + BATCH)
      .map((e) => `{id: ${lit(e.id)}, name: ${lit(e.key)}, type: ${lit(e.type)}, docs: ${lit(e.docs)}, props: ${lit(JSON.stringify(e.props))}}`);
    await query(
      `UNWIND [${rows.join(", ")}] AS r CREATE (:Entity {id: r.id, kind: 'object', name: r.name, type: r.type, summary: '', attrs: '', docs: r.docs, ` +
        `objectType: r.type, primaryKey: r.name, props: r.props, version: 0, embedding: '', inferredTypes: '[]'})`,
    );
  }
  // each pump feeds one tank, the relation listing the pump's source
  const pumps = all.filter((e) => e.type === "Pump");
  for (let at = 0; at < pumps.length; at += BATCH) {
    const rows = pumps
      .slice(at, at + BATCH)
      .map((e) => `{s: ${lit(e.id)}, t: ${lit(`obj:tank:t-${Number(e.key.slice(2)) % TANKS}`)}, doc: ${lit(e.docs)}}`);
    await query(
      `UNWIND [${rows.join(", ")}] AS r MATCH (a:Entity {id: r.s}), (b:Entity {id: r.t}) CREATE (a)-[:REL {predicate: 'feeds', doc: r.doc}]->(b)`,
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
  const stats = await invoke("graphdb_ontology_stats", { root });
  const relations = await query("MATCH ()-[r:REL]->() RETURN count(r)");
  if (stats.objects !== PUMPS + TANKS || relations.rows[0][0] !== PUMPS)
    throw new Error(`fixture: ${JSON.stringify(stats)}, ${JSON.stringify(relations.rows)}`);
  await inPage(
    session,
    `const { graphClient, normalizeObjectType } = window.ObjectActionBench;
     await graphClient.ingestSchema(input[0], input[1].map((t) => normalizeObjectType(t)), true);`,
    [root, SCHEMA],
  );
}

// Run r of a kind uses its own pump (which feeds one tank) and its own tank (without a backup):
// pumps 2r, 2r + 1 and 4000 + r; tanks 1000 + 2r, 1001 + 2r and 1600 + r (up to 300 runs).
const inputs = (kind, r) => {
  const n = { action: 2 * r, bare: 2 * r + 1, full: 4_000 + r }[kind];
  const tank = { action: 1_000 + 2 * r, bare: 1_001 + 2 * r, full: 1_600 + r }[
    kind
  ];
  return {
    pump: `obj:pump:p-${n}`,
    tank: `obj:tank:t-${tank}`,
    oldTank: `obj:tank:t-${n % TANKS}`,
    tag: `${kind}-${r}`,
    flow: "7",
  };
};

const timedAction = (session, root, args, withRefresh) =>
  inPage(
    session,
    `const { executeObjectAction, graphClient, refreshOntologyReasoningQuietly } = window.ObjectActionBench;
     const [root, args, withRefresh] = input;
     const deps = {
       graph: graphClient,
       refresh: withRefresh ? (r) => refreshOntologyReasoningQuietly(r) : async () => {},
       notes: () => { throw new Error("no effects here"); },
       reminders: { create: async () => { throw new Error("no effects here"); } },
     };
     const t = performance.now();
     const result = await executeObjectAction(root, "Pump", "service", args, deps);
     const ms = performance.now() - t;
     if (!result.ok || result.created !== 1 || result.modified !== 1 || result.relationsCreated !== 2) throw new Error("action: " + JSON.stringify(result));
     return { ms };`,
    [root, args, withRefresh],
  );

const timedBare = (session, root, a) =>
  inPage(
    session,
    `const { applyLoggedEdits, graphClient } = window.ObjectActionBench;
     const [root, a] = input;
     const edits = [
       { op: "createObject", objectType: "Pump", id: "obj:pump:" + a.tag, primaryKey: a.tag, title: a.tag, props: { tag: a.tag, flow: 7 } },
       { op: "modifyObject", id: a.pump, props: { flow: 7 } },
       { op: "createRelation", source: "obj:pump:" + a.tag, target: a.tank, predicate: "feeds" },
       { op: "createRelation", source: a.pump, target: a.tank, predicate: "backup" },
       { op: "deleteRelation", source: a.pump, target: a.oldTank, predicate: "feeds" },
     ];
     const t = performance.now();
     const result = await applyLoggedEdits(graphClient, root, edits, { action: "service", objectType: "Pump" });
     const ms = performance.now() - t;
     if (result.created !== 1 || result.modified !== 1 || result.relationsCreated !== 2) throw new Error("bare: " + JSON.stringify(result));
     return { ms };`,
    [root, a],
  );

async function main() {
  const { lines, say } = report();
  const code = await bundleForPage(
    resolve(here, "lib/object_action_page.ts"),
    "ObjectActionBench",
  );
  const { session, folder, close } = await startDesktop(
    "objaction",
    "# Plant\n",
  );
  try {
    await session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    const t0 = Date.now();
    await load(session, folder);
    const loadMs = Date.now() - t0;
    const action = [];
    const bare = [];
    const full = [];
    // the first of each is a warm-up
    for (let r = 0; r <= RUNS; r++) {
      const a = (await timedAction(session, folder, inputs("action", r), false))
        .ms;
      const b = (await timedBare(session, folder, inputs("bare", r))).ms;
      if (r > 0) (action.push(a), bare.push(b));
    }
    for (let r = 0; r <= Math.min(RUNS, 5); r++) {
      const f = (await timedAction(session, folder, inputs("full", r), true))
        .ms;
      if (r > 0) full.push(f);
    }
    // each round is one pair (the action, then the bare apply): the median of their own ratios
    const ratio = pairRatio(action, bare);
    recordFigure({ figure: "object action of five edits ÷ the bare apply and log of the same edits", value: ratio, unit: "×", target: "≤ 1.5×", met: ratio <= 1.5 });
    const ms = (x) => `${x.toFixed(1)} ms`;
    say(
      `Object action in the desktop application (${new Date().toISOString()}, ${cpus().length} cores, load ${loadavg()
        .map((l) => l.toFixed(2))
        .join(" ")})`,
    );
    say(
      `  workspace: ${PUMPS + TANKS} typed entities, ${PUMPS} relations (loaded in ${(loadMs / 1000).toFixed(1)} s); five edits per action; medians of ${RUNS} (end to end: ${full.length})`,
    );
    say(`  bare apply and log of the five edits        ${ms(median(bare))}`);
    say(
      `  the action's own work (no refresh)          ${ms(median(action))}   ${ratio.toFixed(2)} × the bare apply and log (target at most 1.5 ×: ${ratio <= 1.5 ? "yes" : "NO"})`,
    );
    say(`  the action end to end, with the refresh     ${ms(median(full))}`);
  } finally {
    await close();
  }
  mkdirSync(join(here, "results"), { recursive: true });
  writeFileSync(
    join(here, "results", "object-action.txt"),
    lines.join("\n") + "\n",
  );
}

await main();
