import { describe, expect, it } from "vitest";

import {
  countSchema,
  emptyObjectType,
  mergeObjectType,
  mergeObjectTypesInto,
  normalizeObjectType,
  normalizeObjectTypeList,
  readObjectType,
  type ObjectType,
} from "./objectTypes";

const prop = (apiName: string, extra: object = {}) => ({
  apiName,
  display: apiName.toUpperCase(),
  type: "string",
  required: false,
  isPrimaryKey: false,
  ...extra,
});
const link = (apiName: string, extra: object = {}) => ({
  apiName,
  targetType: "Site",
  cardinality: "MANY_TO_MANY",
  transitive: false,
  symmetric: false,
  asymmetric: false,
  reflexive: false,
  irreflexive: false,
  propertyChain: [],
  ...extra,
});
const type = (extra: object): ObjectType => normalizeObjectType({ ...emptyObjectType("Pump", "펌프"), ...extra });

describe("normalizeObjectType", () => {
  it("trims texts, leaves out an empty icon and summary, and cleans the axiom lists", () => {
    expect(
      normalizeObjectType({
        apiName: " Pump ",
        display: " 펌프",
        icon: "  ",
        summary: " s ",
        superTypes: [" A", "A", "", "B", 3, { x: 1 }],
        disjointTypes: "Site",
      }),
    ).toEqual({
      apiName: "Pump",
      display: "펌프",
      primaryKey: "",
      summary: "s",
      superTypes: ["A", "B", "3"],
      equivalentTypes: [],
      disjointTypes: [],
      properties: [],
      links: [],
      actions: [],
    });
  });

  it.each([
    ["a key that names a property", "tag", ["tag", "name"], "tag"],
    ["a key that names no property", "serial", ["tag", "name"], "tag"],
    ["a key among later repeats only", "name", ["tag"], "tag"],
    ["no properties", "tag", [], ""],
  ])("primaryKey: %s", (_case, primaryKey, names, expected) => {
    const t = normalizeObjectType({ apiName: "T", primaryKey, properties: names.map((n) => ({ apiName: n })) });
    expect(t.primaryKey).toBe(expected);
    for (const p of t.properties) {
      expect(p.isPrimaryKey).toBe(p.apiName === expected);
      if (p.isPrimaryKey) expect(p.required).toBe(true);
    }
  });

  it("reads property types and the truth rule, and drops nameless and repeated properties", () => {
    const t = normalizeObjectType({
      apiName: "T",
      primaryKey: "a",
      properties: [
        { apiName: " a ", display: " A ", type: "INTEGER" },
        { apiName: "b", type: "datetime", required: "yes" },
        { apiName: "c", type: "money", required: 1 },
        { apiName: "d", required: "1" },
        { apiName: "e", required: "true" },
        { apiName: "f", required: "TRUE" },
        { apiName: "g", required: 2 },
        { apiName: "", type: "string" },
        { apiName: "b", type: "boolean" },
        "junk",
      ],
    });
    expect(t.properties.map((p) => [p.apiName, p.display, p.type, p.required, p.isPrimaryKey])).toEqual([
      ["a", "A", "integer", true, true],
      ["b", "", "datetime", true, false],
      ["c", "", "string", true, false],
      ["d", "", "string", true, false],
      ["e", "", "string", true, false],
      ["f", "", "string", false, false],
      ["g", "", "string", false, false],
    ]);
  });

  it("reads links: cardinality, flags, chains and optional texts", () => {
    const t = normalizeObjectType({
      apiName: "T",
      links: [
        {
          apiName: "at",
          display: " ",
          targetType: " Site ",
          cardinality: "many_to_one",
          superProperty: " near ",
          transitive: "true",
          propertyChain: [" in", "in", "", "part"],
        },
        { apiName: "uses", cardinality: "SOME", inverseOf: "usedBy", symmetric: 1, irreflexive: "yes" },
        { apiName: "at", targetType: "Other" },
        { targetType: "Nameless" },
      ],
    });
    expect(t.links).toEqual([
      link("at", { cardinality: "MANY_TO_ONE", superProperty: "near", transitive: true, propertyChain: ["in", "part"] }),
      link("uses", { targetType: "", inverseOf: "usedBy", symmetric: true, irreflexive: true }),
    ]);
  });

  it("reads actions: parameters, validations, operations and effects, each list left out when empty", () => {
    const t = normalizeObjectType({
      apiName: "T",
      actions: [
        {
          apiName: " repair ",
          display: "수리",
          summary: "",
          parameters: [
            { name: "pump", type: "objectreference", objectType: " Pump ", required: "yes", description: " which " },
            { name: "note", type: "text", objectType: "Ignored" },
            { name: "pump", type: "integer" },
            { name: "", type: "string" },
          ],
          validations: [
            { kind: "regex", parameter: "note", pattern: " ^a ", min: 1 },
            { kind: "range", parameter: "count", min: "2", max: "x", pattern: "p" },
            { kind: "range", parameter: "n", min: Infinity, max: 9 },
            { kind: "unique", parameter: "note" },
            { kind: "notNull", parameter: " ", message: "m" },
            { kind: "notNull", parameter: "pump", message: " 필수 " },
          ],
          operations: [
            { op: "modifyObject", target: " $pump ", properties: { " status ": "fixed", "": "x", count: 3, none: null } },
            { op: "explode" },
            { op: "createRelation", from: "$pump", to: "$site", predicate: "at", properties: {} },
          ],
          effects: [
            { kind: "createNote", title: " Log ", body: "  body  ", folder: " logs " },
            { kind: "sendMail", title: "x" },
            { kind: "addReminder", notes: " n ", due: " 2026-01-01 ", list: "" },
          ],
        },
        { apiName: "noop", parameters: [], effects: [{ kind: "nope" }] },
        { apiName: "repair" },
        { display: "nameless" },
      ],
    });
    expect(t.actions).toEqual([
      {
        apiName: "repair",
        display: "수리",
        parameters: [
          { name: "pump", type: "objectReference", objectType: "Pump", required: true, description: "which" },
          { name: "note", type: "string", required: false },
        ],
        validations: [
          { kind: "regex", parameter: "note", pattern: " ^a " },
          { kind: "range", parameter: "count", min: 2 },
          { kind: "range", parameter: "n", max: 9 },
          { kind: "notNull", parameter: "pump", message: "필수" },
        ],
        operations: [
          { op: "modifyObject", target: "$pump", properties: { status: "fixed", count: "3", none: "" } },
          { op: "createRelation", from: "$pump", to: "$site", predicate: "at" },
        ],
        effects: [
          { kind: "createNote", title: "Log", body: "  body  ", folder: "logs" },
          { kind: "addReminder", notes: " n ", due: "2026-01-01" },
        ],
      },
      { apiName: "noop" },
    ]);
  });
});

describe("reading types of unknown shape", () => {
  it("turns scalars into texts and non-lists into empty lists", () => {
    const t = readObjectType({
      apiName: 42,
      display: null,
      icon: true,
      primaryKey: { k: 1 },
      summary: 1.5,
      properties: { tag: {} },
      links: "[]",
      actions: null,
      superTypes: ["A"],
    });
    expect(t).toEqual({ ...emptyObjectType("42"), icon: "true", summary: "1.5", superTypes: ["A"] });
    const { summary: _none, ...bare } = emptyObjectType();
    expect(readObjectType("junk")).toStrictEqual(bare);
  });

  it("lists: non-arrays give none, nameless types and repeats are dropped", () => {
    expect(normalizeObjectTypeList({ apiName: "A" })).toEqual([]);
    const list = normalizeObjectTypeList([
      { apiName: "A", display: "first" },
      { apiName: " " },
      "x",
      { apiName: "A", display: "again" },
      { apiName: "B" },
    ]);
    expect(list.map((t) => [t.apiName, t.display])).toEqual([
      ["A", "first"],
      ["B", ""],
    ]);
  });
});

describe("merging an extracted type into a known one", () => {
  it("keeps the known values, fills gaps, and orders lists incoming first", () => {
    const known = type({
      display: "",
      icon: "gear",
      primaryKey: "a",
      superTypes: ["Equipment"],
      disjointTypes: ["Site"],
      properties: [prop("a", { type: "integer", display: "known a" }), prop("c")],
      actions: [{ apiName: "repair", display: "known" }],
    });
    const incoming = type({
      display: "Pump",
      icon: "other",
      summary: "from the document",
      superTypes: ["Machine", "Equipment"],
      properties: [prop("b"), prop("a", { type: "string", display: "incoming a" })],
      actions: [{ apiName: "inspect" }, { apiName: "repair", display: "incoming" }],
    });
    const merged = mergeObjectType(known, incoming);
    expect(merged.properties.map((p) => [p.apiName, p.display, p.type])).toEqual([
      ["b", "B", "string"],
      ["a", "known a", "integer"],
      ["c", "C", "string"],
    ]);
    expect(merged.primaryKey).toBe("a");
    expect(merged).toMatchObject({
      display: "Pump",
      icon: "gear",
      summary: "from the document",
      superTypes: ["Machine", "Equipment"],
      disjointTypes: ["Site"],
    });
    expect(merged.actions).toEqual([{ apiName: "inspect" }, { apiName: "repair", display: "known" }]);
  });

  it("merges links field by field: known fields, either flag, the known chain unless empty", () => {
    const known = type({ links: [link("at", { cardinality: "MANY_TO_ONE", targetType: "", transitive: true }), link("old")] });
    const incoming = type({
      links: [
        link("new"),
        link("at", {
          display: "위치",
          targetType: "Place",
          cardinality: "ONE_TO_ONE",
          inverseOf: "hosts",
          symmetric: true,
          propertyChain: ["in", "part"],
        }),
      ],
    });
    expect(mergeObjectType(known, incoming).links).toEqual([
      link("new"),
      link("at", {
        display: "위치",
        targetType: "Place",
        cardinality: "MANY_TO_ONE",
        inverseOf: "hosts",
        transitive: true,
        symmetric: true,
        propertyChain: ["in", "part"],
      }),
      link("old"),
    ]);
    const chained = type({ links: [link("at", { propertyChain: ["mine"] })] });
    expect(mergeObjectType(chained, incoming).links[1].propertyChain).toEqual(["mine"]);
  });

  it("merges a list into a map in insertion order, skipping nameless types", () => {
    const map = new Map<string, ObjectType>();
    mergeObjectTypesInto(map, [{ apiName: "B", properties: [{ apiName: "x" }] }, { apiName: "" }, { apiName: "A" }]);
    mergeObjectTypesInto(map, [{ apiName: "A", display: "A!" }, { apiName: "B", display: "B!", properties: [{ apiName: "y" }] }, { apiName: "C" }]);
    expect([...map.keys()]).toEqual(["B", "A", "C"]);
    expect(map.get("B")?.properties.map((p) => p.apiName)).toEqual(["y", "x"]);
    expect(map.get("B")?.primaryKey).toBe("x");
    expect(map.get("A")?.display).toBe("A!");
  });
});

describe("countSchema", () => {
  it("counts types and sums their lists", () => {
    const types = [
      type({ properties: [prop("a"), prop("b")], links: [link("l")] }),
      type({ apiName: "Site", actions: [{ apiName: "x" }, { apiName: "y" }] }),
    ];
    expect(countSchema(types)).toEqual({ objectTypes: 2, properties: 2, links: 1, actions: 2 });
    expect(countSchema([])).toEqual({ objectTypes: 0, properties: 0, links: 0, actions: 0 });
  });
});
