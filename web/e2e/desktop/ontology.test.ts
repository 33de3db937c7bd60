// The ontology's road in the real application under Xvfb, with a fake model registered through
// the page's WebDriver-only hook: an extraction over a small workspace stores entities and
// analyzed-document markers in the workspace's real graph database; a second extraction asks the
// model nothing; a note edited on disk is the only one analyzed again; a schema analysis then
// binds the extracted people to their type and the reasoning stores the super type it implies.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

describe("the ontology runs on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-onto-"));
  writeFileSync(join(folder, "Alpha.md"), "# Alpha\n\n@Ann works with @Bob.\n");
  writeFileSync(join(folder, "Beta.md"), "# Beta\n\n@Cleo reviews.\n");
  const root = folder.normalize("NFC").replace(/[/\\]+$/, "");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const graph = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, { root, ...args });
  const calls = (kind: "ontology" | "schema") => js<number>(`return window.__ontoCalls.filter((c) => c.kind === arguments[0]).length;`, [kind]);
  const phase = (run: string) =>
    js<string | null>(`return document.querySelector('.orv-ontology-runs__section[data-run="' + arguments[0] + '"]')?.dataset.phase ?? null;`, [run]);
  /** Opens the runs' popover (when closed) and presses the button with `label` in the run's section. */
  const press = async (run: string, label: string) => {
    await js(`if (!document.querySelector(".orv-ontology-runs")) document.querySelector(".orv-ontology-runs__chip").click(); return true;`);
    await until(
      () => phase(run),
      (p) => p !== null,
    );
    await js(
      `const s = document.querySelector('.orv-ontology-runs__section[data-run="' + arguments[0] + '"]');
       [...s.querySelectorAll("button")].find((b) => b.textContent === arguments[1]).click(); return true;`,
      [run, label],
    );
  };
  const runToEnd = async (run: string, label: string) => {
    await press(run, label);
    await until(
      () => phase(run),
      (p) => p === "running",
      5_000,
    ).catch(() => undefined);
    return until(
      () => phase(run),
      (p) => p === "done" || p === "error",
      30_000,
    );
  };

  it("extracts the workspace's notes into the graph with their markers", async () => {
    await openFolder(app.session, folder, { shows: '.orv-page[data-path="Alpha.md"]' });
    // the runs are offered at once (the HTTP clients are registered); the fake below answers in their place
    expect(
      await until(
        () => js<boolean>(`return !!document.querySelector(".orv-ontology-runs__chip");`),
        (v) => v,
      ),
    ).toBe(true);
    await js(
      `window.__ontoCalls = [];
       window.dispatchEvent(new CustomEvent("orvane:test-ontology-model", { detail: (prompt) => {
         if (prompt.includes('"objectTypes"')) {
           window.__ontoCalls.push({ kind: "schema", prompt });
           return JSON.stringify({ objectTypes: [
             { apiName: "Person", superTypes: ["Agent"], primaryKey: "name", properties: [{ apiName: "name", type: "string" }] },
             { apiName: "Agent" } ] });
         }
         window.__ontoCalls.push({ kind: "ontology", prompt });
         const names = [...prompt.matchAll(/@(\\w+)/g)].map((m) => m[1]);
         return "Here it is:\\n\`\`\`json\\n" + JSON.stringify({
           objects: names.map((name) => ({ name, type: "Person", summary: "" })),
           activities: [],
           relations: names.length > 1 ? [{ subject: names[0], predicate: "worksWith", object: names[1] }] : [],
         }) + "\\n\`\`\`";
       } }));
       return true;`,
    );
    await until(
      () => js<boolean>(`return !!document.querySelector(".orv-ontology-runs__chip");`),
      (v) => v,
    );

    expect(await runToEnd("ontology", "Extract")).toBe("done");
    expect(await calls("ontology")).toBe(2);
    const g = await graph<{ nodes: { id: string }[]; edges: { predicate: string }[] }>("graphdb_ontology_graph", { limit: 100 });
    expect(g.nodes.map((n) => n.id).sort()).toEqual(["obj:ann", "obj:bob", "obj:cleo"]);
    expect(g.edges.map((e) => e.predicate)).toContain("worksWith");
    const markers = await graph<{ relPath: string }[]>("graphdb_list_analyzed_docs", { kind: "ontology" });
    expect(markers.map((m) => m.relPath).sort()).toEqual(["Alpha.md", "Beta.md"]);
    // the run is in the workspace's AI run log, once (the master's cycle, due 8 s after the folder
    // opened, may have logged its own run beside it on a slow machine)
    const runs = await js<Array<{ kind: string; status: string }>>(
      `return Object.keys(localStorage).filter((k) => k.startsWith("orvane:ai-run-log:")).flatMap((k) => JSON.parse(localStorage.getItem(k)).runs);`,
    );
    expect(runs.filter((r) => r.kind !== "master-cycle").map((r) => [r.kind, r.status])).toEqual([["ontology", "ok"]]);
  }, 90_000);

  it("asks the model nothing on a second run, and only for a note edited since", async () => {
    expect(await runToEnd("ontology", "Extract")).toBe("done");
    expect(await calls("ontology")).toBe(2);

    writeFileSync(join(folder, "Beta.md"), "# Beta\n\n@Dana reviews now.\n");
    // the index follows the file once the watcher has seen it
    await until(
      async () => {
        await runToEnd("ontology", "Extract");
        return calls("ontology");
      },
      (n) => n > 2,
      30_000,
    );
    expect(await calls("ontology")).toBe(3);
    const last = await js<string>(`return window.__ontoCalls.filter((c) => c.kind === "ontology").pop().prompt;`);
    expect(last).toContain("@Dana");
    const g = await graph<{ nodes: { id: string }[] }>("graphdb_ontology_graph", { limit: 100 });
    expect(g.nodes.map((n) => n.id).sort()).toEqual(["obj:ann", "obj:bob", "obj:dana"]);
  }, 90_000);

  it("binds the people to their type after a schema analysis and stores the inferred super type", async () => {
    expect(await runToEnd("schema", "Analyze schema")).toBe("done");
    expect(await calls("schema")).toBe(2);
    const g = await graph<{ nodes: { id: string; objectType: string; inferredTypes: unknown }[] }>("graphdb_ontology_graph", { limit: 100 });
    const ann = g.nodes.find((n) => n.id === "obj:ann");
    expect(ann?.objectType).toBe("Person");
    const inferred = typeof ann?.inferredTypes === "string" ? JSON.parse(ann.inferredTypes) : ann?.inferredTypes;
    expect(inferred).toEqual(["Agent"]);
    const schemaMarkers = await graph<{ relPath: string }[]>("graphdb_list_analyzed_docs", { kind: "schema" });
    expect(schemaMarkers.map((m) => m.relPath).sort()).toEqual(["Alpha.md", "Beta.md"]);
  }, 90_000);
});
