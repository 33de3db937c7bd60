// The ontology's reasoner and its extraction run in headless Chromium, on the page's own thread
// as the workspace window runs them.
// - Reasoning: a generated graph of 20,000 entities and 50,000 relations with a transitive role
//   (parts in chains), an inverse (worksFor / employs), a property chain (worksOn then dependsOn
//   gives involvedIn) and a MANY_TO_ONE cardinality, with the default bounds the refresh uses, and
//   once more without the relation budget. Target: under 1 s (default bounds).
// - A run over 5,000 notes that are all unchanged since their last analysis (every marker
//   matches), against the in-memory graph: from start to phase "done". Target: under 1 s.
//
//   cd web && node ../bench/reasoning_bench.mjs [runs=5]
//
// Results: bench/results/reasoning.txt.
import { cpus, loadavg } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { blankScriptPage, bundleForPage, median, recordFigure, report, writeResults } from "./lib/pages.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 5);

const { browser, page } = await blankScriptPage(await bundleForPage(resolve(here, "lib/reasoning_page.ts"), "reasoningBench"));

const figures = await page.evaluate(async ({ runs }) => {
  const { reasonOntology, normalizeObjectType, createOntologyRun, fakeGraph, fakeDeps, fakeModel, textToken } = window.reasoningBench;
  let seed = 11;
  const rnd = (n) => Math.floor(((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x80000000) * n);
  const schema = {
    objectTypes: [
      normalizeObjectType({
        apiName: "Person",
        links: [
          { apiName: "worksFor", targetType: "Org", cardinality: "MANY_TO_ONE", inverseOf: "employs" },
          { apiName: "worksOn", targetType: "Project", cardinality: "MANY_TO_MANY" },
          { apiName: "involvedIn", targetType: "Project", cardinality: "MANY_TO_MANY", propertyChain: ["worksOn", "dependsOn"] },
        ],
      }),
      normalizeObjectType({ apiName: "Org" }),
      normalizeObjectType({ apiName: "Project", links: [{ apiName: "dependsOn", targetType: "Project", cardinality: "MANY_TO_MANY" }] }),
      normalizeObjectType({ apiName: "Part", links: [{ apiName: "partOf", targetType: "Part", cardinality: "MANY_TO_ONE", transitive: true }] }),
    ],
  };
  const nodes = [];
  const add = (prefix, count, type) => {
    for (let i = 0; i < count; i++) nodes.push({ id: `obj:${prefix}-${i}`, kind: "object", name: `${prefix} ${i}`, type, objectType: "" });
  };
  add("person", 10_000, "Person");
  add("org", 1_000, "Org");
  add("project", 4_000, "Project");
  add("part", 5_000, ""); // typed by the domain and range of partOf
  const edges = [];
  const edge = (s, p, t) => edges.push({ source: s, target: t, predicate: p, inferred: false });
  for (let i = 0; i < 10_000; i++) edge(`obj:person-${i}`, "worksFor", `obj:org-${rnd(1_000)}`);
  // a few people with two employers: MANY_TO_ONE violations
  for (let i = 0; i < 200; i++) edge(`obj:person-${i * 50}`, "worksFor", `obj:org-${rnd(1_000)}`);
  for (let i = 0; i < 20_000; i++) edge(`obj:person-${i % 10_000}`, "worksOn", `obj:project-${rnd(4_000)}`);
  for (let i = 0; i < 6_000; i++) edge(`obj:project-${rnd(4_000)}`, "dependsOn", `obj:project-${rnd(4_000)}`);
  for (let i = 0; i < 5_000; i++) if (i % 5 !== 4) edge(`obj:part-${i}`, "partOf", `obj:part-${i + 1}`);
  while (edges.length < 50_000) edge(`obj:person-${rnd(10_000)}`, "mentions", `obj:project-${rnd(4_000)}`);
  const graph = { nodes, edges };

  const now = () => performance.now();
  const bounded = [];
  const unbounded = [];
  let sizes;
  for (let r = 0; r < runs; r++) {
    let t = now();
    const a = reasonOntology(schema, graph);
    bounded.push(now() - t);
    t = now();
    const b = reasonOntology(schema, graph, { maxInferredRelations: 1_000_000 });
    unbounded.push(now() - t);
    sizes = {
      bounded: { relations: a.inferredRelations.length, types: a.inferredTypes.length, violations: a.violations.length, iterations: a.iterations, truncated: a.truncated },
      unbounded: { relations: b.inferredRelations.length, types: b.inferredTypes.length, violations: b.violations.length, iterations: b.iterations, truncated: b.truncated },
    };
  }

  const notes = new Map();
  for (let i = 0; i < 5_000; i++) notes.set(`Area ${i % 50}/Note ${i}.md`, `# Note ${i}\n\nAbout @Person${i}.`);
  const unchanged = [];
  let calls = 0;
  for (let r = 0; r < runs; r++) {
    const g = fakeGraph();
    for (const [relPath, text] of notes) await g.client.markAnalyzedDoc("/w", "ontology", relPath, textToken(text));
    const model = fakeModel(() => (calls++, "{}"));
    const run = createOntologyRun(fakeDeps(g, model.services, notes));
    const input = { root: "/w", notes: [...notes].map(([relPath, text]) => ({ relPath, title: relPath, token: textToken(text) })), files: [], mindmaps: [], settings: { provider: "openai", apiKey: "", model: "" } };
    const t = now();
    await run.start(input);
    unchanged.push(now() - t);
    if (run.state.get().phase !== "done") throw new Error(`run ended ${run.state.get().phase}`);
  }
  return { bounded, unbounded, sizes, unchanged, calls };
}, { runs: RUNS });
await browser.close();

const { lines, say } = report();
const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);
const s = figures.sizes;
say(`Ontology reasoning and runs in headless Chromium (${new Date().toISOString()}, ${cpus().length} cores, load ${loadavg().map((l) => l.toFixed(2)).join(" ")})`);
say(`  graph: 20000 entities, 50000 relations (transitive partOf typing untyped parts, inverse worksFor/employs, chain worksOn·dependsOn → involvedIn, 200 second employers); ${RUNS} runs, medians`);
say(`  reasoning, default bounds            ${ms(median(figures.bounded))}   (target under 1 s) inferred ${s.bounded.relations} relations, ${s.bounded.types} typed, ${s.bounded.violations} violations, ${s.bounded.iterations} passes${s.bounded.truncated ? ", budget reached" : ""}`);
say(`  reasoning, no relation budget        ${ms(median(figures.unbounded))}   inferred ${s.unbounded.relations} relations, ${s.unbounded.iterations} passes${s.unbounded.truncated ? ", cut" : ""}`);
say(`  run over 5000 unchanged notes        ${ms(median(figures.unchanged))}   (target under 1 s) model calls ${figures.calls}`);
recordFigure({ figure: "reasoning over 20000 entities, default bounds", value: median(figures.bounded), unit: " ms", target: "< 1000 ms", met: median(figures.bounded) < 1000 });
recordFigure({ figure: "ontology run over 5000 unchanged notes", value: median(figures.unchanged), unit: " ms", target: "< 1000 ms", met: median(figures.unchanged) < 1000 });
writeResults("reasoning.txt", lines);
