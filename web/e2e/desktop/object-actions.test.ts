// An object action in the real application under Xvfb: a type with an action stored in the
// workspace's real graph database, the action run through the page's own services; the new
// instance and its relation are in the database, the note written by its effect is on disk with
// its body, the batch is in the edit log; a second target of a MANY_TO_ONE link is refused by the
// database check; an effect folder that climbs out of the workspace fails
// the action's effect and writes nothing.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { inPage, useApp } from "./webdriver";

describe("object actions on the desktop", () => {
  const outer = mkdtempSync(join(tmpdir(), "orvane-desktop-objact-"));
  const folder = join(outer, "ws");
  const app = useApp();
  afterAll(() => rmSync(outer, { recursive: true, force: true }));

  const run = <T>(body: string) =>
    inPage<T>(
      app.session,
      `const { executeObjectAction, graphClient, normalizeObjectType } = window.ObjectActions; const root = ${JSON.stringify(folder)}; ${body}`,
    );

  beforeAll(async () => {
    mkdirSync(folder);
    writeFileSync(join(folder, "Readme.md"), "# Plant\n");
    const code = await bundle("e2e/harness/object-actions.ts", "ObjectActions");
    // the refusals read in the interface's language: Korean here, whose texts the product fixes
    await app.session.execute(`localStorage.setItem("orvane:lang", "ko"); return true;`);
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    const stored = await run<unknown>(
      `await graphClient.open(root);
       const types = [
         { apiName: "Tank", primaryKey: "name", properties: [{ apiName: "name", type: "string" }] },
         { apiName: "Pump", primaryKey: "tag", properties: [{ apiName: "tag", type: "string" }, { apiName: "flow", type: "integer" }],
           links: [{ apiName: "feeds", targetType: "Tank", cardinality: "MANY_TO_ONE" }],
           actions: [
             { apiName: "register",
               parameters: [{ name: "tag", required: true }, { name: "flow", type: "integer" }, { name: "tank", type: "objectReference", objectType: "Tank", required: true }],
               operations: [
                 { op: "createObject", objectType: "Pump", properties: { tag: "{{tag}}", flow: "{{flow}}" } },
                 { op: "createRelation", from: "obj:pump:{{tag}}", to: "{{tank}}", predicate: "feeds" } ],
               effects: [{ kind: "createNote", title: "Pump {{tag}}", folder: "Plant", body: "Feeds {{tank.title}} at {{flow}}.\\n" }] },
             { apiName: "escape", parameters: [{ name: "where" }], effects: [{ kind: "createNote", title: "Out", folder: "{{where}}" }] } ] } ];
       await graphClient.ingestSchema(root, types.map((t) => normalizeObjectType(t)), true);
       await graphClient.applyObjectEdits(root, [{ op: "createObject", objectType: "Tank", id: "obj:tank:t-1", primaryKey: "T-1", title: "T-1", props: { name: "T-1" } },
         { op: "createObject", objectType: "Tank", id: "obj:tank:t-2", primaryKey: "T-2", title: "T-2", props: { name: "T-2" } }]);
       return true;`,
    );
    expect(stored).toBe(true);
  });

  it("creates the instance and its relation, writes the note and logs the batch", async () => {
    const result = await run<Record<string, unknown>>(
      `return await executeObjectAction(root, "Pump", "register", { tag: "p-1", flow: "12.7", tank: "obj:tank:t-1" });`,
    );
    expect(result).toMatchObject({
      ok: true,
      created: 1,
      relationsCreated: 1,
      affected: [{ id: "obj:pump:p-1", op: "createObject" }],
      wrote: ["Plant/Pump p-1.md"],
      effects: ['created note "Plant/Pump p-1.md"'],
    });
    const stored = await run<Record<string, unknown>>(
      `const pump = await graphClient.getObject(root, "obj:pump:p-1");
       const feeds = await graphClient.countRelations(root, "obj:pump:p-1", "feeds", "", false);
       const log = await graphClient.listEditLog(root, "obj:pump:p-1", 10);
       return { pump, feeds, log };`,
    );
    expect(stored).toMatchObject({
      pump: { id: "obj:pump:p-1", objectType: "Pump", title: "p-1", primaryKey: "p-1", props: { tag: "p-1", flow: 12 } },
      feeds: 1,
      log: [{ action: "register", objectType: "Pump", op: "createObject", targetId: "obj:pump:p-1" }],
    });
    expect(readFileSync(join(folder, "Plant", "Pump p-1.md"), "utf8")).toContain("Feeds T-1 at 12.\n");

    // the pump feeds one tank (MANY_TO_ONE): the database check refuses a second one
    const again = await run<Record<string, unknown>>(
      `return await executeObjectAction(root, "Pump", "register", { tag: "p-1", flow: 1, tank: "obj:tank:t-2" });`,
    );
    expect(again).toMatchObject({ ok: false, error: "Pump.feeds: MANY_TO_ONE — 소스가 이미 다른 대상에 연결되어 있습니다." });
  });

  it.each(["../out", "/tmp"])("an effect folder %j writes nothing", async (where) => {
    const got = await run<{ thrown?: string }>(
      `try { await executeObjectAction(root, "Pump", "escape", { where: ${JSON.stringify(where)} }); return {}; } catch (e) { return { thrown: String(e.message ?? e) }; }`,
    );
    expect(got.thrown).toMatch(/^invalid path: /);
    expect(existsSync(join(outer, "out"))).toBe(false);
    expect(existsSync(join(folder, "Out.md"))).toBe(false);
  });
});
