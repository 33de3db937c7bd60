import { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { setLang } from "@/lib/i18n";

import { graphClient } from "./client";
import { graphKeys } from "./keys";
import { emptyObjectType } from "./objectTypes";
import { deleteObjectType, openGraph, saveObjectType } from "./queries";
import { registerReasoningRefresh } from "./reasoning";
import { clearOntologySnapshot, readOntologySnapshot, storeOntologySnapshot } from "./snapshot";
import { parseSourceList } from "./sources";


let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});
const desktop = (answer: (cmd: string, args?: object) => unknown) => (shell = installFakeShell(async (cmd, args) => answer(cmd, args)));

describe("the graph client on the desktop", () => {
  it("asks the back end for a workspace's reference projection with its roots normalised, and reads its counts", async () => {
    const fake = desktop(() => ({ resources: 3, references: 2, documents: "1", other: true }));
    const part = { records: [{ resource: { id: "goal:g", kind: "goal", locator: "g", version: "" } }], textLinks: [] };
    expect(await graphClient.ingestReferenceWorkspace("/w/", ["/w/", "/x//"], part, true, "s")).toEqual({ resources: 3, references: 2, documents: 0 });
    expect(fake.calls).toEqual([
      { cmd: "graphdb_ingest_reference_workspace", args: { root: "/w", roots: ["/w", "/x"], records: part.records, textLinks: [], reset: true, signature: "s" } },
    ]);
  });

  it("sends every root normalised, also to the reads of the open database", async () => {
    const fake = desktop(() => ({}));
    await graphClient.open("/Users/me/Notes/");
    await graphClient.ontologyStats("/Users/me/Notes\\");
    await graphClient.query("/Users/me/Notes", "RETURN 1");
    await graphClient.listObjects("/Users/me/Notes//", "Pump", 10);
    expect(fake.calls).toEqual([
      { cmd: "graphdb_open", args: { root: "/Users/me/Notes" } },
      { cmd: "graphdb_ontology_stats", args: { root: "/Users/me/Notes" } },
      { cmd: "graphdb_query", args: { root: "/Users/me/Notes", cypher: "RETURN 1" } },
      { cmd: "graphdb_list_objects", args: { root: "/Users/me/Notes", objectType: "Pump", limit: 10 } },
    ]);
    // composed and decomposed spellings of one folder share one root
    await graphClient.open("/w/cafe\u0301");
    expect(fake.calls.at(-1)?.args).toEqual({ root: "/w/caf\u00e9" });
  });

  it("cleans answers without throwing", async () => {
    const answers: Record<string, unknown> = {
      graphdb_status: { connected: "true", path: 5, nodeCount: 3, error: null, recovered: "/x.corrupt-1" },
      graphdb_query: { columns: ["a", 1, "b"], rows: [[1, "x"], "junk", [null]] },
      graphdb_ontology_stats: { objects: 4, activities: "2" },
      graphdb_ontology_graph: {
        nodes: [
          { id: "obj:a", kind: "activity", name: "A", inferredTypes: ["T", 3], sources: "notes/Pump.md" },
          { id: 7, name: "dropped" },
          { id: "obj:b", kind: "thing" },
        ],
        edges: [
          { source: "obj:a", target: "obj:b", predicate: "uses", inferred: "true", rule: "", sources: "[]" },
          { source: "obj:a", target: "obj:b", inferred: true, rule: "r1" },
          { source: "obj:a" },
        ],
      },
      graphdb_reindex_embeddings: { indexed: 9 },
      graphdb_semantic_search: [{ id: "obj:a", score: 0.5, provider: "apple-natural-language" }, { id: "obj:b" }, { id: "obj:c", score: 0.2, name: 4 }],
      graphdb_list_ontology_violations: [{ id: "v1", kind: "domain", severity: "warning", predicate: "" }, { id: "v2", kind: "range", severity: "fatal", predicate: "p" }, { kind: "x" }],
      graphdb_apply_object_edits: { created: 1, affected: [{ id: "obj:a", op: "createObject" }, { id: "obj:b" }, { op: "x" }] },
      graphdb_ontology_schema: { objectTypes: [{ apiName: "Pump" }, { apiName: "" }, { apiName: "Pump", display: "again" }, "x"] },
      graphdb_count_relations: "3",
      graphdb_get_objects: [{ id: "obj:a" }, { title: "no id" }],
      graphdb_count_relation_checks: [2, "1"],
    };
    desktop((cmd) => answers[cmd] ?? null);
    expect(await graphClient.status()).toEqual({ connected: false, path: null, nodeCount: 3, error: null, recovered: "/x.corrupt-1" });
    expect(await graphClient.query("/w", "x")).toEqual({ columns: ["a", "b"], rows: [[1, "x"], [null]] });
    expect(await graphClient.ontologyStats("/w")).toEqual({ objects: 4, activities: 0, relations: 0 });
    expect(await graphClient.ontologyGraph("/w", 100)).toEqual({
      nodes: [
        { id: "obj:a", kind: "activity", name: "A", type: "", objectType: "", inferredTypes: ["T"], sources: [{ kind: "note", ref: "notes/Pump.md", title: "Pump" }] },
        { id: "obj:b", kind: "object", name: "", type: "", objectType: "", inferredTypes: [], sources: [] },
      ],
      edges: [
        { source: "obj:a", target: "obj:b", predicate: "uses", inferred: false, sources: [] },
        { source: "obj:a", target: "obj:b", predicate: "", inferred: true, rule: "r1", sources: [] },
      ],
    });
    expect(await graphClient.reindexEmbeddings("/w")).toEqual({ indexed: 9, provider: "local-feature-hash" });
    expect(await graphClient.semanticSearch("/w", "q", 5, 0)).toEqual([
      { id: "obj:a", name: "", type: "", score: 0.5, provider: "apple-natural-language" },
      { id: "obj:c", name: "", type: "", score: 0.2, provider: "local-feature-hash" },
    ]);
    expect(await graphClient.listOntologyViolations("/w")).toEqual([
      { id: "v1", kind: "domain", severity: "warning", message: "", subject: "" },
      { id: "v2", kind: "range", severity: "error", message: "", subject: "", predicate: "p" },
    ]);
    expect(await graphClient.applyObjectEdits("/w", [])).toEqual({
      created: 1, modified: 0, deleted: 0, relationsCreated: 0, relationsDeleted: 0,
      affected: [{ id: "obj:a", op: "createObject" }, { id: "obj:b", op: "modifyObject" }],
    });
    const bare = { display: "", primaryKey: "", superTypes: [], equivalentTypes: [], disjointTypes: [], properties: [], links: [], actions: [] };
    expect(await graphClient.ontologySchema("/w")).toEqual({ objectTypes: [{ apiName: "Pump", ...bare }] });
    expect(await graphClient.countRelations("/w", "a", "p", "b", false)).toBe(0);
    expect(await graphClient.listEditLog("/w", "a", 5)).toEqual([]);
    expect(await graphClient.getObject("/w", "a")).toBeNull();
    // the batch reads answer one value per asked item, in order, whatever came back
    expect(await graphClient.getObjects("/w", ["obj:a", "b", "c"])).toEqual([{ id: "obj:a" }, null, null]);
    const check = { id: "a", predicate: "p", otherId: "b", incoming: false };
    expect(await graphClient.countRelationChecks("/w", [check, check, check])).toEqual([2, 0, 0]);
  });

  it("sends a batch's checks as bare check records with its log, and reads which check refused", async () => {
    const fake = desktop(() => ({ created: 0, affected: [], refusedCheck: 1, logged: "2" }));
    const checks = [
      { id: "a", predicate: "p", otherId: "b", incoming: false, message: "first" },
      { id: "b", predicate: "p", otherId: "a", incoming: true, message: "second" },
    ];
    const log = { invocation: "inv", at: "2026-01-01T00:00:00.000Z", action: "act", objectType: "Pump" };
    expect(await graphClient.applyObjectEdits("/w/", [{ op: "deleteObject", id: "a" }], { checks, log })).toEqual({
      created: 0, modified: 0, deleted: 0, relationsCreated: 0, relationsDeleted: 0, affected: [], refusedCheck: 1,
    });
    expect(fake.calls).toEqual([
      {
        cmd: "graphdb_apply_object_edits",
        args: { root: "/w", edits: [{ op: "deleteObject", id: "a" }], checks: checks.map(({ message: _m, ...c }) => c), log },
      },
    ]);
    await graphClient.applyObjectEdits("/w", []);
    expect(fake.calls.at(-1)?.args).toEqual({ root: "/w", edits: [] });
  });

  it("passes a command's error text on as the rejection", async () => {
    desktop(() => {
      throw new Error("query failed: extensions cannot be installed or loaded here");
    });
    await expect(graphClient.query("/w", "INSTALL httpfs")).rejects.toThrow("query failed: extensions cannot be installed or loaded here");
  });

  it("keeps a failed open as the root's status, shared by every spelling of the root", async () => {
    desktop(() => {
      throw new Error("open failed: locked");
    });
    const client = new QueryClient();
    await openGraph(client, "/w/Notes/");
    expect(client.getQueryData(graphKeys.status("/w/Notes"))).toEqual({ connected: false, path: null, nodeCount: null, error: "open failed: locked", recovered: null });
  });
});

describe("saving and deleting object types", () => {
  afterEach(() => registerReasoningRefresh(null));

  it("writes, refreshes the reasoning quietly, then marks the root's schema stale", async () => {
    const fake = desktop((cmd) => (cmd === "graphdb_upsert_object_type" ? { objectTypes: 1 } : { objectTypes: "none" }));
    const refreshed: string[] = [];
    registerReasoningRefresh(async (root) => {
      refreshed.push(root);
      throw new Error("reasoning failed");
    });
    const client = new QueryClient();
    client.setQueryData(graphKeys.ontologySchema("/w"), { objectTypes: [] });
    client.setQueryData(graphKeys.ontologyGraph("/w", 10), { nodes: [], edges: [] });
    storeOntologySnapshot("/w", { n: 1 });

    expect(await saveObjectType(client, "/w/", emptyObjectType("Pump"))).toEqual({ objectTypes: 1 });
    expect(fake.calls).toEqual([{ cmd: "graphdb_upsert_object_type", args: { root: "/w", objectType: emptyObjectType("Pump") } }]);
    expect(refreshed).toEqual(["/w/"]);
    expect(client.getQueryState(graphKeys.ontologySchema("/w"))?.isInvalidated).toBe(true);
    expect(client.getQueryState(graphKeys.ontologyGraph("/w", 10))?.isInvalidated).toBe(false);
    expect(readOntologySnapshot("/w")).toBeUndefined();

    expect(await deleteObjectType(client, "/w", "Pump")).toEqual({ objectTypes: 0 });
    expect(fake.calls.at(-1)).toEqual({ cmd: "graphdb_delete_object_type", args: { root: "/w", apiName: "Pump" } });
  });

  it("a refused write refreshes nothing and leaves the cache", async () => {
    desktop(() => {
      throw new Error("object-type upsert failed: boom");
    });
    let refreshed = 0;
    registerReasoningRefresh(async () => void refreshed++);
    const client = new QueryClient();
    client.setQueryData(graphKeys.ontologySchema("/w"), { objectTypes: [] });
    await expect(saveObjectType(client, "/w", emptyObjectType("Pump"))).rejects.toThrow("object-type upsert failed: boom");
    expect(refreshed).toBe(0);
    expect(client.getQueryState(graphKeys.ontologySchema("/w"))?.isInvalidated).toBe(false);
  });
});

describe("the graph client outside the desktop", () => {
  afterEach(() => setLang("en"));

  // the text is read in the interface's language when the answer is made
  it.each([
    ["ko", "그래프 DB는 데스크톱 앱 전용입니다."],
    ["en", "The graph database is only available in the desktop app."],
  ] as const)("answers the fixed fallbacks and sends nothing (%s)", async (lang, DESKTOP_ONLY) => {
    setLang(lang);
    const offline = { connected: false, path: null, nodeCount: null, error: DESKTOP_ONLY, recovered: null };
    expect(await graphClient.status()).toEqual(offline);
    expect(await graphClient.open("/w")).toEqual(offline);
    expect(await graphClient.close()).toEqual(offline);
    expect(await graphClient.ontologyStats("/w")).toEqual({ objects: 0, activities: 0, relations: 0 });
    expect(await graphClient.ontologyGraph("/w", 10)).toEqual({ nodes: [], edges: [] });
    expect(await graphClient.reindexEmbeddings("/w")).toEqual({ indexed: 0, provider: "local-feature-hash" });
    expect(await graphClient.semanticSearch("/w", "pump", 5, 0.18)).toEqual([]);
    expect(await graphClient.ingestAgentGraph("/w", { nodes: [], edges: [] }, true)).toEqual({ nodes: 0, edges: 0 });
    expect(await graphClient.getObject("/w", "a")).toBeNull();
    expect(await graphClient.countRelations("/w", "a", "p", "b", true)).toBe(0);
    expect(await graphClient.getObjects("/w", ["a", "b"])).toEqual([null, null]);
    expect(await graphClient.countRelationChecks("/w", [{ id: "a", predicate: "p", otherId: "b", incoming: true }])).toEqual([0]);
    for (const rejected of [
      () => graphClient.clearOntology("/w"),
      () => graphClient.query("/w", "RETURN 1"),
      () => graphClient.ingestOntology("/w", { entities: [], relations: [] }, {}, false),
      () => graphClient.markAnalyzedDoc("/w", "note", "a.md", "t"),
      () => graphClient.upsertObjectType("/w", emptyObjectType("Pump")),
      () => graphClient.ingestSchema("/w", [], true),
    ]) {
      await expect(rejected()).rejects.toThrow(DESKTOP_ONLY);
    }
  });
});

describe("parseSourceList", () => {
  it.each([
    ["", []],
    ["  ", []],
    ["notes/Pump Room.md", [{ kind: "note", ref: "notes/Pump Room.md", title: "Pump Room" }]],
    ["[not json", [{ kind: "note", ref: "[not json", title: "[not json" }]],
    [
      JSON.stringify([
        { kind: "reminder", ref: "r1", title: "Call" },
        { kind: "weird", ref: "a.md" },
        { kind: "file", title: "only a title" },
        { kind: "note" },
        { kind: "reminder", ref: "r1", title: "again" },
        "x",
      ]),
      [
        { kind: "reminder", ref: "r1", title: "Call" },
        { kind: "note", ref: "a.md", title: "a.md" },
        { kind: "file", ref: "", title: "only a title" },
      ],
    ],
  ])("reads %j", (stored, sources) => {
    expect(parseSourceList(stored)).toEqual(sources);
  });

  it("keeps the first 25 of 30 distinct sources", () => {
    const many = Array.from({ length: 30 }, (_, i) => ({ kind: "note", ref: `n${i}.md`, title: `N${i}` }));
    const read = parseSourceList(JSON.stringify(many));
    expect(read).toHaveLength(25);
    expect(read.at(-1)).toEqual({ kind: "note", ref: "n24.md", title: "N24" });
    expect(parseSourceList(many)).toHaveLength(25);
  });
});

describe("the ontology snapshot", () => {
  it("is kept 60 s per normalised root and cleared for one root or all", () => {
    storeOntologySnapshot("/w/", { n: 1 }, 1_000);
    storeOntologySnapshot("/v", { n: 2 }, 1_000);
    expect(readOntologySnapshot("/w", 60_999)).toEqual({ n: 1 });
    expect(readOntologySnapshot("/w", 61_000)).toBeUndefined();
    clearOntologySnapshot("/w");
    expect(readOntologySnapshot("/w", 2_000)).toBeUndefined();
    expect(readOntologySnapshot("/v", 2_000)).toEqual({ n: 2 });
    clearOntologySnapshot();
    expect(readOntologySnapshot("/v", 2_000)).toBeUndefined();
  });
});
