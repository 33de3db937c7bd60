import { afterEach, describe, expect, it } from "vitest";

import { ontologyContextText } from "@/lib/agents";
import { installFakeShell } from "@/lib/client/testing";

import { graphClient } from "./client";
import type { OntologySnapshot } from "./context";
import type { ObjectType } from "./objectTypes";
import {
  contextFreshness,
  contributeOntologyContext,
  createOntologyContextBuilder,
  freshnessLine,
  packageContext,
  renderOntologyContext,
  unavailableContext,
} from "./ontologyContext";
import { clearOntologySnapshot } from "./snapshot";

const NOW = new Date(2026, 2, 10, 15, 0).getTime();
const src = (ref: string) => [{ kind: "note" as const, ref, title: ref }];
const node = (id: string, name: string, type: string, kind: "object" | "activity" = "object", refs: string[] = []) => ({
  id,
  kind,
  name,
  type,
  objectType: "",
  inferredTypes: [],
  sources: refs.flatMap(src),
});
const type = (apiName: string, actions: string[] = [], display = "", properties: string[] = []): ObjectType => ({
  apiName,
  display,
  primaryKey: "",
  superTypes: [],
  equivalentTypes: [],
  disjointTypes: [],
  properties: properties.map((p) => ({ apiName: p, display: p, type: "string", required: false, isPrimaryKey: false })),
  links: [],
  actions: actions.map((a) => ({ apiName: a, display: a.toUpperCase() })),
});

// Launch — Budget — Finance, Launch is an instance of Project with five properties; Rocket alone.
function snapshot(over: Partial<OntologySnapshot> = {}): OntologySnapshot {
  return {
    stats: { objects: 4, activities: 1, relations: 3 },
    graph: {
      nodes: [
        node("e-launch", "Launch", "Project", "object", ["plans/launch.md", "b.md", "c.md"]),
        node("e-budget", "Budget", "Plan"),
        node("e-finance", "Finance", "Team"),
        node("e-offsite", "Offsite", "Meeting", "activity"),
        node("e-rocket", "Rocket", "Vehicle"),
      ],
      edges: [
        { source: "e-launch", target: "e-budget", predicate: "needs", inferred: false, sources: [] },
        { source: "e-launch", target: "e-budget", predicate: "needs", inferred: false, sources: [] },
        { source: "e-budget", target: "e-finance", predicate: "ownedBy", inferred: true, rule: "owner-chain", sources: [] },
      ],
    },
    objectTypeCount: 2,
    objectTypes: [type("Team"), type("Project", ["close", "open", "pause", "archive", "rename", "split", "merge"], "프로젝트", ["owner", "budget", "live", "tags"])],
    instances: new Map([
      [
        "e-launch",
        { id: "e-launch", objectType: "Project", title: "Launch", summary: `${"s".repeat(130)}`, props: { owner: "  Ann  ", budget: 12, live: false, empty: "", tags: { a: 1 }, extra: "x" } },
      ],
    ]),
    analyzedCount: 2,
    markers: [
      { relPath: "plans/launch.md", token: "t1", at: new Date(NOW - 86_400_000).toISOString() },
      { relPath: "b.md", token: "t2", at: new Date(NOW - 3 * 86_400_000).toISOString() },
    ],
    ...over,
  };
}

describe("packaging", () => {
  it("packs the selected entities, their relations once each, instances, actions and the schema digest", () => {
    const ctx = packageContext(snapshot(), { terms: ["launch"] }, []);
    expect(ctx.entities.map((e) => [e.name, e.score, e.sourceRefs])).toEqual([
      ["Launch", 4, ["plans/launch.md", "b.md"]],
      ["Budget", 3, []],
    ]);
    expect(ctx.entities[0].summary).toBe(`${"s".repeat(120)}…`);
    expect(ctx.relations).toEqual([{ source: "Launch", target: "Budget", predicate: "needs", inferred: false }]);
    expect(ctx.instances).toEqual([
      {
        objectType: "Project",
        title: "Launch",
        keyProps: [
          ["owner", "Ann"],
          ["budget", "12"],
          ["live", "false"],
          ["tags", '{"a":1}'],
        ],
      },
    ]);
    expect(ctx.actions.map((a) => a.apiName)).toEqual(["close", "open", "pause", "archive", "rename", "split"]);
    expect(ctx.schemaDigest).toEqual([
      { apiName: "Project", display: "프로젝트", count: 1, actionNames: ["CLOSE", "OPEN", "PAUSE", "ARCHIVE"] },
      { apiName: "Team", display: "Team", actionNames: [] },
    ]);
    expect(ctx.truncated).toBe(false);
  });

  it("shows the type's properties in its order, then the others by name, whatever order the values came in", () => {
    const keys = (props: Record<string, unknown>) => {
      const s = snapshot();
      const launch = { ...s.instances.get("e-launch")!, props };
      return packageContext({ ...s, instances: new Map([["e-launch", launch]]) }, { terms: ["launch"] }, []).instances[0].keyProps.map(([k]) => k);
    };
    expect(keys({ zeta: 1, alpha: 2, tags: 3, owner: 4, beta: 5 })).toEqual(["owner", "tags", "alpha", "beta"]);
    expect(keys({ beta: 5, owner: 4, tags: 3, alpha: 2, zeta: 1 })).toEqual(["owner", "tags", "alpha", "beta"]);
  });

  it("honours budget overrides and marks a graph cut by the load limit", () => {
    const ctx = packageContext(snapshot({ stats: { objects: 9, activities: 1, relations: 3 } }), { terms: ["budget"] }, [], {
      budget: { maxEntities: 2, maxRelations: 1, maxInstances: 0.5, maxChars: 300 },
    });
    expect(ctx.entities.map((e) => e.name)).toEqual(["Budget", "Finance"]);
    expect(ctx.relations).toEqual([{ source: "Budget", target: "Finance", predicate: "ownedBy", inferred: true, rule: "owner-chain" }]);
    expect(ctx.charBudget).toBe(300);
    expect(ctx.truncated).toBe(true);
  });
});

describe("freshness", () => {
  it.each([
    ["without documents", undefined, { analyzedCount: 2, newCount: -1, changedCount: -1, coveragePct: -1 }, "온톨로지 기준: 마지막 분석 어제"],
    [
      "with documents: one analysed, one changed, one new",
      [
        { relPath: "plans/launch.md", token: "t1" },
        { relPath: "b.md", token: "t9" },
        { relPath: "new.md", token: "t3" },
      ],
      { analyzedCount: 1, newCount: 1, changedCount: 1, coveragePct: 33 },
      "온톨로지 기준: 마지막 분석 어제 · 변경/신규 문서 2개 — 재인덱싱 권장",
    ],
    ["no documents", [], { analyzedCount: 0, newCount: 0, changedCount: 0, coveragePct: 100 }, "온톨로지 기준: 마지막 분석 어제"],
  ])("%s", (_name, docs, counts, line) => {
    const f = contextFreshness(snapshot().markers, docs);
    expect(f).toEqual({ ...counts, lastAnalyzedAt: snapshot().markers[0].at });
    expect(freshnessLine(f, NOW)).toBe(line);
  });

  it("asks for re-indexing at ten pending documents even with full coverage elsewhere", () => {
    expect(freshnessLine({ analyzedCount: 90, newCount: 4, changedCount: 6, coveragePct: 90, lastAnalyzedAt: new Date(NOW).toISOString() }, NOW)).toBe(
      "온톨로지 기준: 마지막 분석 오늘 · 변경/신규 문서 10개 — 재인덱싱 권장",
    );
    expect(freshnessLine({ analyzedCount: 0, newCount: -1, changedCount: -1, coveragePct: -1 }, NOW)).toBe("온톨로지 기준: 분석 이력 없음");
  });
});

describe("rendering", () => {
  it("renders the Korean block", () => {
    const ctx = packageContext(snapshot({ stats: { objects: 9, activities: 1, relations: 3 } }), { terms: ["budget", "finance", "offsite"] }, []);
    const text = renderOntologyContext(ctx, NOW);
    expect(text.split("\n")).toEqual([
      "개요: 객체 9 · 활동 1 · 관계 3",
      "객체 타입: 프로젝트(1)[액션: CLOSE, OPEN, PAUSE, ARCHIVE] · Team",
      "관련 엔티티:",
      "- Budget (Plan)",
      "- Finance (Team)",
      "- Offsite (Meeting · 활동)",
      `- Launch (Project) — ${"s".repeat(120)}… (출처: plans/launch.md, b.md)`,
      "관계:",
      "- Budget —ownedBy→ Finance [추론: owner-chain]",
      "- Launch —needs→ Budget",
      "인스턴스:",
      '- Project "Launch": owner=Ann, budget=12, live=false, tags={"a":1}',
      "실행 가능 액션: Project.close(CLOSE), Project.open(OPEN), Project.pause(PAUSE), Project.archive(ARCHIVE), Project.rename(RENAME), Project.split(SPLIT)",
      "온톨로지 기준: 마지막 분석 어제",
      "(주의: 그래프가 조회 한도로 일부만 반영되었습니다)",
    ]);
  });

  it("cuts a 3,000-character block to 2,400 ending with …, and renders nothing when unavailable", () => {
    const many = Array.from({ length: 12 }, (_, i) => node(`n${i}`, `${"엔".repeat(200)}${i}`, "T"));
    const ctx = packageContext(snapshot({ graph: { nodes: many, edges: [] }, stats: { objects: 12, activities: 0, relations: 0 } }), { terms: [] }, []);
    const full = renderOntologyContext({ ...ctx, charBudget: 100_000 }, NOW);
    expect(full.length).toBeGreaterThan(2_400);
    const cut = renderOntologyContext(ctx, NOW);
    expect(cut).toHaveLength(2_400);
    expect(cut.endsWith("…")).toBe(true);
    expect(cut.slice(0, -1)).toBe(full.slice(0, 2_399));
    expect(renderOntologyContext(unavailableContext(), NOW)).toBe("");
  });
});

describe("the builder", () => {
  let shell: ReturnType<typeof installFakeShell> | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
    clearOntologySnapshot();
  });
  const desktop = (connected: boolean) =>
    (shell = installFakeShell(async (cmd) => {
      const status = { connected, path: "/db", nodeCount: 5, error: null, recovered: null };
      const s = snapshot();
      switch (cmd) {
        case "graphdb_status":
        case "graphdb_open":
          return status;
        case "graphdb_ontology_stats":
          return s.stats;
        case "graphdb_ontology_graph":
          return { nodes: s.graph.nodes.map((n) => ({ ...n, sources: JSON.stringify(n.sources) })), edges: s.graph.edges.map((e) => ({ ...e, sources: "[]" })) };
        case "graphdb_ontology_schema":
          return { objectTypes: s.objectTypes };
        case "graphdb_list_objects":
          return [...s.instances.values()];
        case "graphdb_list_analyzed_docs":
          return s.markers;
        case "graphdb_semantic_search":
          return [];
        default:
          throw new Error(`unexpected ${cmd}`);
      }
    }));

  it("gives the hub's prompts the block through the agents' port, and none with the database closed", async () => {
    desktop(true);
    const off = contributeOntologyContext(createOntologyContextBuilder(graphClient));
    const text = await ontologyContextText("/w", { terms: ["launch"], docs: [{ relPath: "plans/launch.md", token: "t1" }] });
    expect(text.split("\n")[0]).toBe("개요: 객체 4 · 활동 1 · 관계 3");
    expect(text).toContain("- Launch (Project)");
    expect(text).toMatch(/온톨로지 기준: 마지막 분석 (오늘|어제|\d+일 전)$/);
    shell!.uninstall();
    clearOntologySnapshot();
    desktop(false);
    expect(await createOntologyContextBuilder(graphClient).build("/w", { terms: ["launch"] })).toEqual(unavailableContext());
    expect(await ontologyContextText("/w", { terms: ["launch"] })).toBe("");
    off();
  });
});
