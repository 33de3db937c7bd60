// The ontology block of the agent hub's prompts in the real application under Xvfb, over a
// workspace database filled through the real commands: with the database closed there is no
// block; a word equal to an entity's name puts it first with its neighbour one point lower; a
// word only a summary holds still gives a block; a long block is cut to 2,400 characters ending
// with "…"; the freshness line counts the documents against the analysis markers.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder } from "./steps";
import { inPage, useApp } from "./webdriver";

interface Built {
  ctx: { available: boolean; entities: Array<{ name: string; score: number }>; freshness: { analyzedCount: number; newCount: number; changedCount: number; coveragePct: number } };
  text: string;
}

describe("the ontology context on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-ctx-"));
  writeFileSync(join(folder, "Plan.md"), "# Plan\n");
  const root = folder.normalize("NFC").replace(/[/\\]+$/, "");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const call = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, { root, ...args });
  const build = (request: object, options: object = {}) =>
    inPage<Built>(
      app.session,
      `return await new Promise((resolve) => window.dispatchEvent(new CustomEvent("orvane:test-ontology-context",
         { detail: { root: ${JSON.stringify(root)}, request: ${JSON.stringify(request)}, options: ${JSON.stringify(options)},
                     reply: (ctx, text) => resolve({ ctx, text }) } })));`,
    );
  const ingest = (ref: string, entities: object[], relations: object[] = []) =>
    call<{ entities?: number; thrown?: string }>("graphdb_ingest_ontology", { reset: false, source: { kind: "note", ref, title: ref }, entities, relations });

  it("carries no block with the database closed", async () => {
    await openFolder(app.session, folder, { shows: '[data-rail="graph"]' });
    await call("graphdb_close", {});
    const closed = await build({ terms: ["launch"] });
    expect(closed.ctx.available).toBe(false);
    expect(closed.text).toBe("");
  });

  it("selects, falls back, cuts and counts freshness over the real graph", async () => {
    await call("graphdb_open", {});
    expect(
      await ingest(
        "Plan.md",
        [
          { id: "obj:launch", kind: "object", name: "Launch", type: "Project", summary: "The spring launch", attrs: "" },
          { id: "obj:budget", kind: "object", name: "Budget", type: "Plan", summary: "", attrs: "" },
          { id: "obj:finance", kind: "object", name: "Finance", type: "Team", summary: "", attrs: "" },
        ],
        [
          { source: "obj:launch", target: "obj:budget", predicate: "needs" },
          { source: "obj:budget", target: "obj:finance", predicate: "ownedBy" },
        ],
      ),
    ).toEqual({ entities: 3, relations: 2 });
    await ingest("Rocket.md", [{ id: "obj:rocket", kind: "object", name: "Rocket", type: "Vehicle", summary: "Runs on liquid fuel", attrs: "" }]);
    const long = Array.from({ length: 12 }, (_, i) => ({ id: `obj:zeta-${i}`, kind: "object", name: `Zeta ${i} ${"w".repeat(230)}`, type: "Zeta", summary: "", attrs: "" }));
    await ingest("Long.md", long);
    await call("graphdb_mark_analyzed_doc", { kind: "ontology", relPath: "Plan.md", token: "t1", at: new Date().toISOString() });
    await call("graphdb_mark_analyzed_doc", { kind: "ontology", relPath: "Rocket.md", token: "t2", at: new Date().toISOString() });

    const named = await build({ terms: ["launch"] });
    expect(named.ctx.available).toBe(true);
    expect(named.ctx.entities[0]).toMatchObject({ name: "Launch", score: 4 });
    expect(named.ctx.entities.find((e) => e.name === "Budget")?.score).toBe(3);
    expect(named.text.split("\n")[0]).toBe("개요: 객체 16 · 활동 0 · 관계 2");
    expect(named.text).toContain("- Launch —needs→ Budget");
    expect(named.text).toContain("온톨로지 기준: 마지막 분석 오늘");

    const weak = await build({ terms: ["fuel"] });
    expect(weak.ctx.entities.map((e) => e.name)).toContain("Rocket");
    expect(weak.text).toContain("- Rocket (Vehicle) — Runs on liquid fuel");

    const wide = await build({ terms: ["zeta"] }, { budget: { maxChars: 100_000 } });
    expect(wide.text.length).toBeGreaterThan(3_000);
    const cut = await build({ terms: ["zeta"] });
    expect(cut.text).toHaveLength(2_400);
    expect(cut.text.endsWith("…")).toBe(true);

    const fresh = await build(
      { terms: ["launch"] },
      {
        docs: [
          { relPath: "Plan.md", token: "t1" },
          { relPath: "Rocket.md", token: "t9" },
          { relPath: "New.md", token: "t3" },
        ],
      },
    );
    expect(fresh.ctx.freshness).toMatchObject({ analyzedCount: 1, newCount: 1, changedCount: 1, coveragePct: 33 });
    expect(fresh.text).toContain("온톨로지 기준: 마지막 분석 오늘 · 변경/신규 문서 2개 — 재인덱싱 권장");
  });
});
