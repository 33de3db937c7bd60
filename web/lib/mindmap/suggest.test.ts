// @vitest-environment node
import { describe, expect, it } from "vitest";

import type { RunLog } from "@/lib/ai";
import { createGraphContext, type ContextClient } from "@/lib/graph";

import {
  type CandidatePool,
  contextTerms,
  createRefSuggester,
  type GraphContext,
  noGraphContext,
  poolCandidates,
  rankCandidates,
  type SuggestRequest,
} from ".";

const self = { root: "/w", relPath: "maps/plan.xmind" };
const doc = (relPath: string, title: string, modifiedMs: number, text = "") => ({ root: "/w", relPath, title, text, modifiedMs });
const emptyPool = (): CandidatePool => ({ notes: [], files: [], reminders: [], events: [], contacts: [] });

describe("the topic's terms", () => {
  it.each([
    [
      "words of title, parent, siblings and memo, lower-cased, each once",
      { title: "Launch Plan", parentTitle: "plan", siblingTitles: ["Budget"], note: "launch 2025" },
      ["launch", "plan", "budget", "2025"],
    ],
    ["common words and single characters are left out", { title: "the plan for a Q and 그리고 출시", note: "x y" }, ["plan", "출시"]],
    ["punctuation splits words", { title: "design/build—ship!" }, ["design", "build", "ship"]],
  ])("%s", (_, ctx, terms) => expect(contextTerms(ctx)).toEqual(terms));

  it("keeps at most 40", () => {
    const title = Array.from({ length: 60 }, (_, i) => `w${i}`).join(" ");
    expect(contextTerms({ title })).toHaveLength(40);
  });
});

describe("candidate ranking", () => {
  it("leaves the map itself out and cuts recent notes at 60 and files at 40", () => {
    const pool = emptyPool();
    pool.notes = Array.from({ length: 70 }, (_, i) => doc(`n${i}.md`, `Note ${i}`, i));
    pool.files = [doc("maps/plan.xmind", "plan", 999), ...Array.from({ length: 50 }, (_, i) => doc(`f${i}.pdf`, `F${i}`, i))];
    const { documents } = poolCandidates(pool, self);
    expect(documents.filter((d) => d.kind === "note")).toHaveLength(60);
    expect(documents[0].relPath).toBe("n69.md");
    expect(documents.filter((d) => d.kind !== "note")).toHaveLength(40);
    expect(documents.some((d) => d.relPath === self.relPath)).toBe(false);
  });

  const docs = (n: number, title: (i: number) => string) =>
    Array.from({ length: n }, (_, i) => ({ id: `/w::d${i}.md`, kind: "note" as const, title: title(i), root: "/w", relPath: `d${i}.md` }));
  const others = Array.from({ length: 30 }, (_, i) => ({ id: `r${i}`, kind: "reminder" as const, title: `R${i}`, ownList: i === 25 }));
  const none = { available: false, entities: [] };

  it.each([
    ["no document scores: the first 24", docs(50, (i) => `x${i}`), 24, "/w::d0.md"],
    ["scoring documents only, at most 40", docs(50, (i) => (i % 2 ? "launch plan" : "other")), 25, "/w::d1.md"],
    ["more than 40 scoring: 40", docs(50, () => "launch"), 40, "/w::d0.md"],
  ])("%s, plus the first 20 other items", (_, list, count, first) => {
    const ranked = rankCandidates(list, others, ["launch", "plan"], none, self);
    expect(ranked.filter((c) => c.kind === "note")).toHaveLength(count);
    expect(ranked[0].id).toBe(first);
    const rest = ranked.filter((c) => c.kind === "reminder");
    expect(rest).toHaveLength(20);
    // a reminder of the workspace's own lists counts one more
    expect(rest[0].id).toBe("r25");
  });

  it("adds the graph's sources (not the map itself) and ranks by their best score first", () => {
    const graph = {
      available: true,
      entities: [
        {
          score: 0.4,
          sources: [
            { kind: "note", ref: "d1.md" },
            { kind: "note", ref: "deep/new.md", title: "New" },
            { kind: "mindmap", ref: self.relPath },
          ],
        },
        {
          score: 0.9,
          sources: [
            { kind: "note", ref: "/w::deep/new.md" },
            { kind: "reminder", ref: "r1" },
          ],
        },
      ],
    };
    const ranked = rankCandidates(
      docs(3, (i) => (i === 2 ? "launch launch" : "x")),
      [],
      ["launch"],
      graph,
      self,
    );
    expect(ranked.map((c) => c.id)).toEqual(["/w::deep/new.md", "/w::d1.md", "/w::d2.md"]);
    expect(ranked[0]).toMatchObject({ title: "New", relPath: "deep/new.md" });
  });
});

describe("the suggester", () => {
  const log = () => {
    const runs: Array<{ title: string; kind: string; status?: string }> = [];
    const runLog: RunLog = (_root, r) => {
      const run: { title: string; kind: string; status?: string } = { title: r.title, kind: r.kind };
      runs.push(run);
      return (f) => void (run.status = f.status);
    };
    return { runs, runLog };
  };
  const pool = async (): Promise<CandidatePool> => ({ ...emptyPool(), notes: [doc("a.md", "Launch notes", 2), doc("b.md", "Other", 1)] });

  it("suggests nothing without an AI, and for a title shorter than 2 characters", async () => {
    const { runs, runLog } = log();
    expect(await createRefSuggester({ self, pool, graph: noGraphContext, runLog })({ title: "Launch" })).toEqual({ suggestions: [] });
    expect(await createRefSuggester({ self, pool, graph: noGraphContext, runLog, ai: async () => ({ suggestions: [] }) })({ title: "L" })).toEqual({
      suggestions: [],
    });
    expect(runs).toEqual([]);
  });

  it("turns the AI's answer into refs of offered candidates only, logged as a mindmap-refs run", async () => {
    const { runs, runLog } = log();
    let asked: SuggestRequest | null = null;
    const suggest = createRefSuggester({
      self,
      pool,
      graph: noGraphContext,
      runLog,
      ai: async (req) => {
        asked = req;
        return {
          suggestions: [
            { ref: "/w::a.md", label: "Launch notes", kind: "note", reason: "r".repeat(200) },
            { ref: "/w::invented.md", label: "?", kind: "note", reason: "" },
          ],
          enrichment: { note: "  Check the date  ", dueDate: "2025-13" },
        };
      },
    });
    const result = await suggest({ title: "Launch", parentTitle: "Plan" });
    expect(asked!.terms).toEqual(["launch", "plan"]);
    expect(result!.suggestions).toEqual([
      { ref: { kind: "note", root: "/w", relPath: "a.md", name: "Launch notes" }, label: "Launch notes", reason: "r".repeat(120) },
    ]);
    expect(result!.enrichment).toEqual({ note: "Check the date" });
    expect(runs).toEqual([{ title: "Launch", kind: "mindmap-refs", status: "ok" }]);
  });

  it("a newer run makes the older one's answer void; a failing graph counts as none", async () => {
    const releases: Array<() => void> = [];
    const graph: GraphContext = { find: () => Promise.reject(new Error("no graph")) };
    const suggest = createRefSuggester({
      self,
      pool,
      graph,
      ai: (req) =>
        new Promise((resolve) => releases.push(() => resolve({ suggestions: [{ ref: req.candidates[0].id, label: "", kind: "note", reason: "" }] }))),
    });
    const older = suggest({ title: "Launch" });
    await new Promise((r) => setTimeout(r, 0));
    const newer = suggest({ title: "Launch again" });
    await new Promise((r) => setTimeout(r, 0));
    releases.forEach((release) => release());
    expect(await older).toBeNull();
    expect((await newer)!.suggestions).toHaveLength(1);
  });

  it("ranks first the documents of the entities the knowledge graph finds for the topic's words", async () => {
    // the graph's own context over a stand-in client: one entity named like the topic, one neighbour
    const node = (id: string, name: string, ref: string) => ({
      id,
      kind: "object" as const,
      name,
      type: "",
      objectType: "",
      inferredTypes: [],
      sources: [{ kind: "note" as const, ref, title: name }],
    });
    const client: ContextClient = {
      status: async () => ({ connected: true, path: "/db", nodeCount: 2, error: null, recovered: null }),
      open: async () => ({ connected: true, path: "/db", nodeCount: 2, error: null, recovered: null }),
      ontologyStats: async () => ({ objects: 2, activities: 0, relations: 1 }),
      ontologyGraph: async () => ({
        nodes: [node("e1", "Budget", "money/budget.md"), node("e2", "Finance", "b.md")],
        edges: [{ source: "e1", target: "e2", predicate: "owner", inferred: false, sources: [] }],
      }),
      ontologySchema: async () => ({ objectTypes: [] }),
      listObjects: async () => [],
      listAnalyzedDocs: async () => [],
      semanticSearch: async () => [],
    };
    let asked: SuggestRequest | null = null;
    const suggest = createRefSuggester({
      self: { root: "/graph-w", relPath: self.relPath },
      pool: async () => ({
        ...emptyPool(),
        notes: [doc("a.md", "Launch budget", 2), doc("b.md", "Other", 1)].map((d) => ({ ...d, root: "/graph-w" })),
      }),
      graph: createGraphContext(client),
      ai: async (req) => ((asked = req), { suggestions: [] }),
    });
    await suggest({ title: "Budget" });
    // Budget's note (4), then Finance's (3, a neighbour), then the note naming the word
    expect(asked!.candidates.map((c) => c.id)).toEqual(["/graph-w::money/budget.md", "/graph-w::b.md", "/graph-w::a.md"]);
  });
});
