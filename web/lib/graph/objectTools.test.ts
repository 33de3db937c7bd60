import { describe, expect, it } from "vitest";

import { normalizeObjectType } from "./objectTypes";
import { runObjectTool, type ObjectToolsDeps } from "./objectTools";
import { fakeActionGraph, fakeNotes } from "./testing";

const pump = normalizeObjectType({
  apiName: "Pump",
  display: "펌프",
  primaryKey: "tag",
  properties: [
    { apiName: "tag", type: "string" },
    { apiName: "flow", type: "integer" },
  ],
  links: [{ apiName: "feeds", targetType: "Tank", cardinality: "MANY_TO_ONE" }],
  actions: [
    {
      apiName: "register",
      display: "등록",
      parameters: [
        { name: "tag", required: true, description: "the tag" },
        { name: "flow", type: "integer" },
        { name: "on", type: "date" },
        { name: "tank", type: "objectReference", objectType: "Tank", description: "where it feeds" },
        { name: "other", type: "objectReference" },
      ],
      operations: [{ op: "createObject", objectType: "Pump", properties: { tag: "{{tag}}", flow: "{{flow}}" } }],
      effects: [{ kind: "createNote", title: "{{tag}}" }],
    },
  ],
});

/** 500 pumps: tag P-<i>, flow i % 10 (none for every 50th), title "Pump <i>". */
const PUMPS = Array.from({ length: 500 }, (_, i) => ({
  id: `obj:pump:p-${i}`,
  objectType: "Pump",
  title: `Pump ${i}`,
  primaryKey: `P-${i}`,
  summary: "",
  props: i % 50 === 0 ? { tag: `P-${i}` } : { tag: `P-${i}`, flow: i % 10 },
  version: 1,
}));

function deps(): { deps: ObjectToolsDeps; searches: unknown[][] } {
  const fake = fakeActionGraph([pump], PUMPS);
  const searches: unknown[][] = [];
  return {
    searches,
    deps: {
      graph: {
        ...fake.graph,
        listObjects: async (_root, type, limit) => PUMPS.filter((p) => type === "" || p.objectType === type).slice(0, limit),
        listEditLog: async (_root, id, limit) => [{ id: "e1", targetId: id, limit }],
        semanticSearch: async (root, query, limit, minScore) => (
          searches.push([query, limit, minScore]),
          [{ id: "obj:pump:p-1", name: "Pump 1", type: "Pump", score: 0.5, provider: "local-feature-hash" }]
        ),
      },
      refresh: async () => undefined,
      notes: () => fakeNotes(),
      reminders: { create: async () => "r" },
    },
  };
}

const json = (text: string) => JSON.parse(text.slice(text.indexOf("\n") + 1));

describe("the object tools", () => {
  it.each<{ name: string; args: Record<string, unknown>; head: string; total: number; ids?: string[] }>([
    {
      name: "limit 500 gives 200 rows",
      args: { objectType: "Pump", limit: 500 },
      head: '500 match(es) of type "Pump" (showing 200 of 500)',
      total: 500,
    },
    {
      name: "an unknown operator is dropped, gte and eq narrow, desc sorts by number, the offset pages",
      args: {
        filters: [
          { property: "flow", op: "gte", value: "9" },
          { property: "flow", op: "like", value: 1 },
          { property: "tag", op: "contains", value: "p-4" },
          { op: "eq", value: 1 },
        ],
        sort: { property: "primaryKey", direction: "desc" },
        offset: 1.7,
        limit: 2,
      },
      head: "11 match(es) (showing 2 of 11, from offset 1)",
      total: 11,
      ids: ["obj:pump:p-49", "obj:pump:p-489"],
    },
    {
      name: "notExists finds the rows without the property, eq compares texts ignoring case",
      args: {
        objectType: "Pump",
        filters: [
          { property: "flow", op: "notExists" },
          { property: "title", op: "neq", value: "pump 0" },
        ],
        sort: { property: "flow" },
      },
      head: '9 match(es) of type "Pump"',
      total: 9,
    },
    {
      name: "lt needs numbers on both sides",
      args: { filters: [{ property: "title", op: "lt", value: 3 }] },
      head: "0 match(es)",
      total: 0,
    },
  ])("list_objects: $name", async ({ args, head, total, ids }) => {
    const answer = await runObjectTool("list_objects", "/w", args, deps().deps);
    const [first] = answer.text.split("\n");
    expect(first).toBe(head);
    const body = json(answer.text);
    expect(body.total).toBe(total);
    expect(body.rows.length).toBeLessThanOrEqual(200);
    if (ids) expect(body.rows.map((r: { id: string }) => r.id)).toEqual(ids);
    if (body.rows[0]) expect(Object.keys(body.rows[0])).toEqual(["id", "objectType", "title", "primaryKey", "properties"]);
  });

  it.each<[string, Record<string, unknown>, string, boolean]>([
    ["get_object", {}, "id is required", true],
    ["get_object", { id: "obj:none" }, 'No object "obj:none".', true],
    [
      "get_object",
      { id: "obj:pump:p-3" },
      '{"id":"obj:pump:p-3","objectType":"Pump","title":"Pump 3","primaryKey":"P-3","properties":{"tag":"P-3","flow":3}}',
      false,
    ],
    ["list_object_actions", {}, "apiName is required", true],
    ["list_object_actions", { apiName: "Valve" }, 'No object type "Valve".', true],
    ["describe_object_type", { apiName: "Valve" }, 'No object type "Valve".', true],
    ["search_ontology", { query: "  " }, "query is required", true],
    [
      "invoke_object_action",
      { objectType: "Pump", action: "register", arguments: "not an object" },
      'Invalid arguments for "register": Parameter "tag" is required.',
      true,
    ],
    [
      "invoke_object_action",
      { objectType: "Pump", action: "register", arguments: { tag: "P-9", flow: "3" } },
      'Invoked "register" on Pump: created 1, modified 0, deleted 0, relations +0/-0; effects: created note "P-9.md"\n{"affected":[{"id":"obj:pump:p-9","op":"createObject"}]}',
      false,
    ],
    [
      "object_edit_history",
      { objectId: "obj:pump:p-1", limit: 900 },
      '1 edit(s) for "obj:pump:p-1"\n[{"id":"e1","targetId":"obj:pump:p-1","limit":500}]',
      false,
    ],
    ["run_cypher", {}, 'Unknown object tool "run_cypher".', true],
  ])("%s %j answers %j", async (tool, args, text, error) => {
    expect(await runObjectTool(tool, "/w", args, deps().deps)).toMatchObject({ text, error });
  });

  it("invoke_object_action reports the change, the written notes and the reminders", async () => {
    const answer = await runObjectTool(
      "invoke_object_action",
      "/w",
      { objectType: "Pump", action: "register", arguments: { tag: "P-9" } },
      deps().deps,
    );
    expect(answer).toMatchObject({ error: false, ontologyChanged: true, wrote: ["P-9.md"], remindersChanged: false });
  });

  it("list_object_actions gives the parameters as a JSON Schema", async () => {
    const answer = await runObjectTool("list_object_actions", "/w", { apiName: "Pump" }, deps().deps);
    expect(answer.text.split("\n")[0]).toBe("1 action(s) on Pump");
    expect(json(answer.text)).toEqual([
      {
        apiName: "register",
        display: "등록",
        summary: "",
        parameters: {
          type: "object",
          properties: {
            tag: { type: "string", description: "the tag" },
            flow: { type: "integer" },
            on: { type: "string", format: "date" },
            tank: { type: "string", description: "where it feeds id of a Tank object (obj:…)" },
            other: { type: "string", description: "id of a referenced object (obj:…)" },
          },
          required: ["tag"],
          additionalProperties: false,
        },
      },
    ]);
  });

  it("list_object_types counts, describe_object_type gives the type, search_ontology clamps its limit", async () => {
    const d = deps();
    const types = await runObjectTool("list_object_types", "/w", {}, d.deps);
    expect(types.text).toBe(
      `1 object type(s)\n${JSON.stringify([{ apiName: "Pump", display: "펌프", summary: "", primaryKey: "tag", propertyCount: 2, linkCount: 1, actionCount: 1 }])}`,
    );
    expect(json((await runObjectTool("describe_object_type", "/w", { apiName: "Pump" }, d.deps)).text)).toEqual(pump);
    for (const limit of [0, 500, "7", 3.9]) await runObjectTool("search_ontology", "/w", { query: "pump", limit }, d.deps);
    expect(d.searches.map((s) => s[1])).toEqual([1, 100, 20, 3]);
    expect(d.searches[0]).toEqual(["pump", 1, 0.18]);
    expect((await runObjectTool("search_ontology", "/w", { query: "pump" }, d.deps)).text.split("\n")[0]).toBe("1 semantic match(es)");
  });
});
