import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { graphClient } from "./client";
import { createGraphContext, ontologyTerms, selectEntities, type OntologySnapshot } from "./context";
import { clearOntologySnapshot } from "./snapshot";

// A small ontology: Launch (project) — Budget (plan) — Finance (team); Rocket, an instance whose
// summary speaks of fuel; Offsite, an activity from a meeting note; Unrelated, alone.
const source = (ref: string) => JSON.stringify([{ kind: "note", ref, title: ref.replace(/\.md$/, "") }]);
const NODES = [
  { id: "e-launch", kind: "object", name: "Launch", type: "Project", sources: source("plans/launch.md") },
  { id: "e-budget", kind: "object", name: "Budget", type: "Plan", sources: source("money/budget.md") },
  { id: "e-finance", kind: "object", name: "Finance", type: "Team", sources: source("teams/finance.md") },
  { id: "e-rocket", kind: "object", name: "Rocket", type: "Vehicle", sources: source("rocket.md") },
  { id: "e-offsite", kind: "activity", name: "Offsite", type: "Meeting", sources: source("meetings/offsite.md") },
  { id: "e-other", kind: "object", name: "Unrelated", type: "Thing", sources: source("x.md") },
];
const EDGES = [
  { source: "e-launch", target: "e-budget", predicate: "needs", inferred: false, rule: "", sources: "[]" },
  { source: "e-budget", target: "e-finance", predicate: "ownedBy", inferred: false, rule: "", sources: "[]" },
];
const OBJECTS = [{ id: "e-rocket", title: "Rocket", summary: "Runs on liquid fuel", props: { stage: "second", reusable: true }, sources: "[]" }];

interface Fixture {
  connected?: boolean;
  fail?: string;
  /** A command that fails the first time only. */
  failOnce?: string;
  empty?: boolean;
  hits?: Array<{ id: string; score: number }>;
}

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
  clearOntologySnapshot();
});

function desktopGraph(f: Fixture = {}) {
  let failed = false;
  shell = installFakeShell(async (cmd) => {
    if (cmd === f.fail) throw new Error(`${cmd} failed: engine down`);
    if (cmd === f.failOnce && !failed) {
      failed = true;
      throw new Error(`${cmd} failed: engine busy`);
    }
    const status = { connected: f.connected ?? true, path: "/db", nodeCount: 6, error: null, recovered: null };
    switch (cmd) {
      case "graphdb_status":
      case "graphdb_open":
        return status;
      case "graphdb_ontology_stats":
        return f.empty ? { objects: 0, activities: 0, relations: 0 } : { objects: 5, activities: 1, relations: 2 };
      case "graphdb_ontology_graph":
        return f.empty ? { nodes: [], edges: [] } : { nodes: NODES, edges: EDGES };
      case "graphdb_ontology_schema":
        return { objectTypes: [] };
      case "graphdb_list_objects":
        return f.empty ? [] : OBJECTS;
      case "graphdb_list_analyzed_docs":
        return [];
      case "graphdb_semantic_search":
        return (f.hits ?? []).map((h) => ({ ...h, name: "", type: "", provider: "local-feature-hash" }));
      default:
        throw new Error(`unexpected ${cmd}`);
    }
  });
  return shell;
}

const names = (answer: { entities: Array<{ name: string; score: number }> }) => answer.entities.map((e) => [e.name, e.score]);

describe("the graph context", () => {
  it("loads the graph through the client's commands, passing the words only as arguments", async () => {
    const fake = desktopGraph();
    const ctx = createGraphContext(graphClient);
    await ctx.find("/Work/Notes/", { terms: ["launch", "x') DETACH DELETE n //"] });
    expect(fake.calls).toEqual([
      { cmd: "graphdb_status", args: {} },
      { cmd: "graphdb_open", args: { root: "/Work/Notes" } },
      { cmd: "graphdb_ontology_stats", args: { root: "/Work/Notes" } },
      { cmd: "graphdb_ontology_graph", args: { root: "/Work/Notes", limit: 5000 } },
      { cmd: "graphdb_ontology_schema", args: { root: "/Work/Notes" } },
      { cmd: "graphdb_list_objects", args: { root: "/Work/Notes", objectType: "", limit: 2000 } },
      { cmd: "graphdb_list_analyzed_docs", args: { root: "/Work/Notes", kind: "ontology" } },
      { cmd: "graphdb_semantic_search", args: { root: "/Work/Notes", query: "launch x') DETACH DELETE n //", limit: 36, minScore: 0.18 } },
    ]);
    expect(fake.calls.some((c) => c.cmd === "graphdb_query")).toBe(false);
  });

  it.each<[string, { terms: string[]; refs?: string[] }, Fixture, Array<[string, number]>]>([
    [
      "a name equal to a word first, its neighbours one lower",
      { terms: ["launch"] },
      {},
      [
        ["Launch", 4],
        ["Budget", 3],
      ],
    ],
    [
      "three strong seeds: names, shared starts, types; weaker matches left out",
      { terms: ["budget", "fin", "meeting", "fuel"] },
      {},
      [
        ["Budget", 4],
        ["Finance", 3],
        ["Launch", 3],
        ["Offsite", 2],
      ],
    ],
    ["a summary or property match alone still counts when fewer than three reach 2", { terms: ["fuel"] }, {}, [["Rocket", 1]]],
    ["property values are read too", { terms: ["reusable", "true"] }, {}, [["Rocket", 1]]],
    [
      "a node from one of the refs' documents gets 4 more",
      { terms: ["fuel"], refs: ["meetings/offsite.md"] },
      {},
      [
        ["Offsite", 4],
        ["Rocket", 1],
      ],
    ],
    [
      "a semantic hit scores 2 plus twice its similarity",
      { terms: ["spending"] },
      {
        hits: [
          { id: "e-finance", score: 0.5 },
          { id: "e-missing", score: 0.9 },
        ],
      },
      [
        ["Finance", 3],
        ["Budget", 2],
      ],
    ],
    ["no match: available, nothing found", { terms: ["zebra"] }, {}, []],
  ])("%s", async (_, request, fixture, expected) => {
    desktopGraph(fixture);
    const answer = await createGraphContext(graphClient).find("/w", request);
    expect(answer.available).toBe(true);
    expect(names(answer)).toEqual(expected);
  });

  it("answers each entity with its sources", async () => {
    desktopGraph();
    const answer = await createGraphContext(graphClient).find("/w", { terms: ["launch"] });
    expect(answer.entities[0]).toEqual({
      id: "e-launch",
      kind: "object",
      name: "Launch",
      type: "Project",
      score: 4,
      sources: [{ kind: "note", ref: "plans/launch.md", title: "plans/launch" }],
    });
  });

  it.each<[string, Fixture]>([
    ["the database is not connected", { connected: false }],
    ["opening fails", { fail: "graphdb_open" }],
    ["a read fails", { fail: "graphdb_ontology_graph" }],
    ["the ontology is empty", { empty: true }],
  ])("is not available when %s", async (_, fixture) => {
    desktopGraph(fixture);
    expect(await createGraphContext(graphClient).find("/w", { terms: ["launch"] })).toEqual({ available: false, entities: [] });
  });

  it("is not available outside the desktop application, sending nothing", async () => {
    expect(await createGraphContext(graphClient).find("/w", { terms: ["launch"] })).toEqual({ available: false, entities: [] });
  });

  it("keeps the words' lexical matches when the semantic search fails", async () => {
    desktopGraph({ fail: "graphdb_semantic_search" });
    expect(names(await createGraphContext(graphClient).find("/w", { terms: ["launch"] }))).toEqual([
      ["Launch", 4],
      ["Budget", 3],
    ]);
  });

  it("loads a workspace's graph once a minute", async () => {
    const fake = desktopGraph();
    let now = 1_000_000;
    const ctx = createGraphContext(graphClient, { now: () => now });
    const loads = () => fake.calls.filter((c) => c.cmd === "graphdb_ontology_graph").length;
    await ctx.find("/w", { terms: ["launch"] });
    now += 59_000;
    await ctx.find("/w/", { terms: ["budget"] });
    expect(loads()).toBe(1);
    now += 2_000;
    await ctx.find("/w", { terms: ["budget"] });
    expect(loads()).toBe(2);
  });

  it("asks the semantic search once per snapshot for the same words, and again after a failure", async () => {
    const fake = desktopGraph({ failOnce: "graphdb_semantic_search" });
    const ctx = createGraphContext(graphClient);
    const searches = () => fake.calls.filter((c) => c.cmd === "graphdb_semantic_search").length;
    await ctx.find("/w", { terms: ["launch"] });
    await ctx.find("/w", { terms: ["launch"] });
    expect(names(await ctx.find("/w", { terms: ["launch"] }))[0]).toEqual(["Launch", 4]);
    // the same snapshot, other words: their own selection
    expect(names(await ctx.find("/w", { terms: ["budget"] }))[0]).toEqual(["Budget", 4]);
    expect(names(await ctx.find("/w", { terms: ["budget"], refs: ["rocket.md"] }))).toContainEqual(["Rocket", 4]);
    // the failed one, then one for each query
    expect(searches()).toBe(3);
  });
});

describe("entity selection", () => {
  const snapshot = (nodes: number, edges: Array<[number, number]>): OntologySnapshot => ({
    stats: { objects: nodes, activities: 0, relations: edges.length },
    graph: {
      nodes: Array.from({ length: nodes }, (_, i) => ({
        id: `n${i}`,
        kind: "object",
        name: `N${i}`,
        type: "",
        objectType: "",
        inferredTypes: [],
        sources: [],
      })),
      edges: edges.map(([a, b]) => ({ source: `n${a}`, target: `n${b}`, predicate: "p", inferred: false, sources: [] })),
    },
    objectTypeCount: 0,
    objectTypes: [],
    instances: new Map(),
    analyzedCount: 0,
    markers: [],
  });

  it("without words or refs takes the best connected nodes, each scoring 1", () => {
    const s = snapshot(5, [
      [0, 1],
      [0, 2],
      [3, 0],
      [3, 1],
      [3, 4],
    ]);
    expect(selectEntities(s, { terms: [] }, [], 2).map((e) => [e.id, e.score])).toEqual([
      ["n0", 1],
      ["n3", 1],
    ]);
  });

  it("cuts to the most entities asked for, best first", () => {
    const s = snapshot(20, []);
    const picked = selectEntities(s, { terms: ["n1"] }, [], 3);
    // N1 equals the word; N10..N19 start with it
    expect(picked.map((e) => [e.name, e.score])).toEqual([
      ["N1", 4],
      ["N10", 3],
      ["N11", 3],
    ]);
  });
});

describe("search words", () => {
  it.each([
    ["lower-cased, split on anything but letters and digits, each once", ["Launch/Plan—launch", "2025 plan!"], ["launch", "plan", "2025"]],
    ["common words and single characters left out", ["the new task for Q and 그리고 출시 노트"], ["출시"]],
    ["composed and decomposed spellings are one word", ["cafe\u0301 café"], ["café"]],
  ])("%s", (_, texts, terms) => expect(ontologyTerms(texts)).toEqual(terms));

  it("keeps at most 40", () => {
    expect(ontologyTerms([Array.from({ length: 60 }, (_, i) => `w${i}`).join(" ")])).toHaveLength(40);
  });
});
