import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { setLang, type Lang } from "@/lib/i18n";
import { remindersClient } from "@/lib/reminders";

import { TRAVERSAL, MUST_BE_RELATIVE } from "./actionEffects";
import { coerceValue, instanceId } from "./actionValues";
import { createObjectInstance, executeObjectAction, type ObjectActionDeps } from "./objectActionRun";
import { normalizeObjectType } from "./objectTypes";
import { fakeActionGraph, fakeNotes, type StoredInstance } from "./testing";

const pump = (actions: unknown[]) =>
  normalizeObjectType({
    apiName: "Pump",
    primaryKey: "tag",
    properties: [
      { apiName: "tag", type: "string" },
      { apiName: "flow", type: "integer" },
      { apiName: "note", type: "string" },
    ],
    links: [
      { apiName: "feeds", targetType: "Tank", cardinality: "MANY_TO_ONE" },
      { apiName: "twin", targetType: "Pump", cardinality: "ONE_TO_ONE" },
      { apiName: "drains", targetType: "Tank", cardinality: "ONE_TO_MANY" },
    ],
    actions,
  });
const tank = normalizeObjectType({ apiName: "Tank", properties: [{ apiName: "name", type: "string" }] });
const OBJECTS: StoredInstance[] = [
  { id: "obj:pump:a", objectType: "Pump", title: "A", props: { tag: "A", flow: 4 }, version: 3 },
  { id: "obj:pump:b", objectType: "Pump", title: "B" },
  { id: "obj:tank:t1", objectType: "Tank", title: "T1" },
  { id: "obj:tank:t2", objectType: "Tank", title: "T2" },
];
const RELATIONS: Array<[string, string, string]> = [["obj:pump:a", "feeds", "obj:tank:t1"]];
const ref = (name: string, objectType = "Pump") => ({ name, type: "objectReference", objectType });
const relate = (from: string, to: string, predicate: string, op = "createRelation") => ({ op, from, to, predicate });

function setup(action: Record<string, unknown>, notes = new Map<string, string>()) {
  const fake = fakeActionGraph([pump([{ apiName: "act", ...action }]), tank], OBJECTS, RELATIONS);
  let refreshed = 0;
  const deps: ObjectActionDeps = {
    graph: fake.graph,
    refresh: async () => void refreshed++,
    notes: () => fakeNotes(notes),
    reminders: { create: async () => "r1" },
  };
  return { ...fake, deps, notes, refreshed: () => refreshed };
}

// The refusals read in the interface's language: these cases read the Korean ones, which the
// product fixes word for word, and the English where only the English is fixed.
beforeAll(() => setLang("ko"));
afterAll(() => setLang("en"));

describe("executing an object action", () => {
  it.each<{
    name: string;
    action: Record<string, unknown>;
    args?: Record<string, unknown>;
    lang?: Lang;
    error?: string;
    edits?: object[];
    effects?: string[];
    noCounts?: boolean;
  }>([
    {
      name: "operations that compile to no edits run the effects only",
      action: {
        operations: [{ op: "modifyObject", target: "{{gone}}", properties: { note: "x" } }],
        effects: [{ kind: "createNote", title: "Log" }],
      },
      edits: [],
      effects: ['created note "Log.md"'],
    },
    {
      name: "a Pump keyed P-1 gets its slug id, title and key",
      action: { parameters: [{ name: "tag" }], operations: [{ op: "createObject", objectType: "Pump", properties: { tag: "{{tag}}" } }] },
      args: { tag: "P-1" },
      edits: [{ op: "createObject", objectType: "Pump", id: "obj:pump:p-1", primaryKey: "P-1", title: "P-1", props: { tag: "P-1" } }],
    },
    {
      name: "a referenced target is pinned at its version, a plain one is not",
      action: {
        parameters: [ref("pump"), { name: "plain" }],
        operations: [
          { op: "modifyObject", target: "{{pump}}", properties: { flow: "{{pump.flow}}" } },
          { op: "deleteObject", target: "{{plain}}" },
        ],
      },
      args: { pump: "obj:pump:a", plain: "obj:pump:b" },
      edits: [
        { op: "modifyObject", id: "obj:pump:a", props: { flow: 4 }, expectedVersion: 3 },
        { op: "deleteObject", id: "obj:pump:b" },
      ],
    },
    {
      name: "an integer argument 12.7 is passed on as 12 and keeps its type in a lone placeholder",
      action: {
        parameters: [{ name: "n", type: "integer" }],
        operations: [{ op: "createObject", objectType: "Pump", properties: { tag: "T-{{n}}", flow: "{{n}}", note: "{{n}}" } }],
      },
      args: { n: "12.7" },
      edits: [{ op: "createObject", id: "obj:pump:t-12", props: { tag: "T-12", flow: 12, note: "12" } }],
    },
    {
      name: "an integer argument abc is refused",
      action: { parameters: [{ name: "n", type: "integer" }] },
      args: { n: "abc" },
      error: '"act" 의 인수가 올바르지 않습니다: 파라미터 "n" 은(는) 숫자여야 합니다.',
    },
    {
      name: "required, notNull, regex and range errors are joined in parameter order",
      action: {
        parameters: [{ name: "a", required: true }, { name: "b", type: "double" }, { name: "c" }],
        validations: [
          { kind: "range", parameter: "b", min: 0, max: 10 },
          { kind: "regex", parameter: "c", pattern: "^P-" },
          { kind: "notNull", parameter: "a", message: "a 를 주세요" },
        ],
      },
      args: { a: "  ", b: 11, c: "Q" },
      error:
        '"act" 의 인수가 올바르지 않습니다: 파라미터 "a" 은(는) 필수입니다.; a 를 주세요; "b" 값이 허용 범위를 벗어났습니다.; "c" 형식이 올바르지 않습니다.',
    },
    {
      name: "the same in English",
      action: {
        parameters: [{ name: "a", required: true }, { name: "b", type: "double" }, { name: "c" }],
        validations: [
          { kind: "range", parameter: "b", min: 0, max: 10 },
          { kind: "regex", parameter: "c", pattern: "^P-" },
          { kind: "notNull", parameter: "a", message: "a 를 주세요" },
        ],
      },
      args: { a: "  ", b: 11, c: "Q" },
      lang: "en",
      error:
        'Invalid arguments for "act": Parameter "a" is required.; a 를 주세요; "b" is outside the allowed range.; "c" is not in the expected form.',
    },
    {
      name: "a regex that does not compile never refuses",
      action: { parameters: [{ name: "s" }], validations: [{ kind: "regex", parameter: "s", pattern: "([" }] },
      args: { s: "anything" },
      edits: [],
    },
    {
      name: "a missing reference is refused",
      action: { parameters: [ref("pump")] },
      args: { pump: "obj:pump:zz" },
      lang: "en",
      error: 'Referenced object "obj:pump:zz" (parameter "pump") not found.',
    },
    {
      name: "a reference of another type is refused",
      action: { parameters: [ref("pump")] },
      args: { pump: "obj:tank:t1" },
      lang: "en",
      error: 'Object "obj:tank:t1" is a Tank, expected Pump.',
    },
    {
      name: "a created object that breaks its type is refused",
      action: { operations: [{ op: "createObject", objectType: "Pump", properties: { note: "n", flow: "many" } }] },
      error:
        '스키마 위반으로 실행할 수 없습니다: Pump: 속성 "tag" 은(는) 필수입니다.; Pump: 속성 "flow" 은(는) 숫자여야 합니다.; Pump: primaryKey "n" 이(가) 속성 "tag" 값 "" 과(와) 다릅니다.',
    },
    {
      name: "an undeclared link and a wrong target type are refused",
      action: { operations: [relate("obj:pump:b", "obj:tank:t1", "likes"), relate("obj:pump:b", "obj:pump:a", "feeds")] },
      error:
        '링크 스키마 위반으로 실행할 수 없습니다: Pump: "likes" 은(는) 선언된 링크가 아닙니다.; Pump.feeds: 대상이 "Pump" 이지만 "Tank" 여야 합니다.',
    },
    {
      name: "a second MANY_TO_ONE target is refused by the database check",
      action: { parameters: [ref("pump"), ref("tank", "Tank")], operations: [relate("{{pump}}", "{{tank}}", "feeds")] },
      args: { pump: "obj:pump:a", tank: "obj:tank:t2" },
      error: "Pump.feeds: MANY_TO_ONE — 소스가 이미 다른 대상에 연결되어 있습니다.",
    },
    {
      name: "the same, with the old relation deleted in the batch",
      action: {
        parameters: [ref("pump")],
        operations: [relate("{{pump}}", "obj:tank:t1", "feeds", "deleteRelation"), relate("{{pump}}", "obj:tank:t2", "feeds")],
      },
      args: { pump: "obj:pump:a" },
      error: "Pump.feeds: MANY_TO_ONE — 소스가 이미 다른 대상에 연결되어 있습니다.",
    },
    {
      name: "a relation batch passes its database checks and logs nothing",
      action: { operations: [relate("obj:pump:b", "obj:tank:t1", "drains")] },
      edits: [{ op: "createRelation", source: "obj:pump:b", target: "obj:tank:t1", predicate: "drains" }],
    },
    {
      name: "two ONE_TO_ONE targets from one source are refused before the database",
      action: { operations: [relate("obj:pump:a", "obj:pump:b", "twin"), relate("obj:pump:a", "obj:pump:a", "twin")] },
      error: "링크 스키마 위반으로 실행할 수 없습니다: Pump.twin: ONE_TO_ONE 인데 한 소스가 여러 대상에 연결됩니다.",
      noCounts: true,
    },
    {
      name: "a predicate from a missing argument compiles to no edit",
      action: { parameters: [{ name: "pred" }], operations: [relate("obj:pump:a", "obj:tank:t2", "{{pred}}")] },
      edits: [],
    },
    {
      name: "an effect title rendered from a missing value is skipped",
      action: {
        effects: [
          { kind: "createNote", title: "{{nothing}}" },
          { kind: "addReminder", title: "{{nothing}}" },
          { kind: "appendToNote", note: "{{nothing}}", text: "x" },
        ],
      },
      edits: [],
      effects: [],
    },
  ])("$name", async ({ action, args, lang, error, edits, effects, noCounts }) => {
    setLang(lang ?? "ko");
    const s = setup(action);
    const result = await executeObjectAction("/w", "Pump", "act", args ?? {}, s.deps);
    if (error !== undefined) {
      expect(result).toMatchObject({ ok: false, error, created: 0, affected: [] });
      expect(s.batches).toEqual([]);
    } else {
      expect(result.error).toBeUndefined();
      expect(result.ok).toBe(true);
      if (edits?.length === 0) expect(s.batches).toEqual([]);
      else if (edits) expect(s.batches).toMatchObject([edits]);
      // a batch is logged and reasoned over; no batch, no log entry
      expect(s.logged.length > 0).toBe(s.batches.length > 0 && s.batches[0].some((e) => e.op.endsWith("Object")));
      expect(s.refreshed()).toBe(s.batches.length);
    }
    if (effects) expect(result.effects).toEqual(effects);
    if (noCounts) expect(s.counts).toEqual([]);
  });

  it("a plain modify target carries no version, and a ONE_TO_MANY target already fed by another is refused", async () => {
    const s = setup({ parameters: [{ name: "p" }], operations: [{ op: "modifyObject", target: "{{p}}", properties: { flow: "2" } }] });
    await executeObjectAction("/w", "Pump", "act", { p: "obj:pump:a" }, s.deps);
    expect(s.batches[0][0]).toEqual({ op: "modifyObject", id: "obj:pump:a", props: { flow: "2" } });

    const drains = fakeActionGraph([pump([{ apiName: "act", operations: [relate("obj:pump:b", "obj:tank:t1", "drains")] }]), tank], OBJECTS, [
      ["obj:pump:a", "drains", "obj:tank:t1"],
    ]);
    const result = await executeObjectAction("/w", "Pump", "act", {}, { ...s.deps, graph: drains.graph });
    expect(result.error).toBe("Tank.drains: ONE_TO_MANY — 대상이 이미 다른 소스에 연결되어 있습니다.");
    expect(drains.counts).toEqual([["obj:tank:t1", "drains", "obj:pump:b", true]]);
  });

  it("sends the database checks with the batch and its log: the first in order that finds a relation refuses, nothing else happens", async () => {
    const action = {
      parameters: [ref("pump"), ref("tank", "Tank")],
      operations: [
        { op: "modifyObject", target: "{{pump}}", properties: { flow: "9" } },
        relate("{{pump}}", "{{tank}}", "drains"),
        relate("{{pump}}", "{{tank}}", "feeds"),
      ],
      effects: [{ kind: "createNote", title: "After" }],
    };
    const both = fakeActionGraph([pump([{ apiName: "act", ...action }]), tank], OBJECTS, [
      ["obj:pump:a", "feeds", "obj:tank:t1"],
      ["obj:pump:b", "drains", "obj:tank:t2"],
    ]);
    const s = setup(action);
    const args = { pump: "obj:pump:a", tank: "obj:tank:t2" };
    const refused = await executeObjectAction("/w", "Pump", "act", args, { ...s.deps, graph: both.graph });
    expect(refused).toEqual({
      ok: false,
      error: "Tank.drains: ONE_TO_MANY — 대상이 이미 다른 소스에 연결되어 있습니다.",
      ...{ created: 0, modified: 0, deleted: 0, relationsCreated: 0, relationsDeleted: 0 },
      ...{ affected: [], effects: [], wrote: [], remindersChanged: false },
    });
    expect(both.counts).toEqual([["obj:tank:t2", "drains", "obj:pump:a", true]]);
    expect([both.batches, both.logged, s.refreshed(), [...s.notes.keys()]]).toEqual([[], [], 0, []]);

    // with only the feeds relation stored, the drains check passes and the feeds check refuses
    expect(await executeObjectAction("/w", "Pump", "act", args, s.deps)).toMatchObject({
      ok: false,
      error: "Pump.feeds: MANY_TO_ONE — 소스가 이미 다른 대상에 연결되어 있습니다.",
    });
    expect(s.counts).toEqual([
      ["obj:tank:t2", "drains", "obj:pump:a", true],
      ["obj:pump:a", "feeds", "obj:tank:t2", false],
    ]);
    expect([s.batches, s.logged]).toEqual([[], []]);
  });

  it.each([
    ["", "act", "objectType and action are required"],
    ["Valve", "act", 'No object type "Valve".'],
    ["Pump", "run", 'No action "run" on "Pump".'],
  ])("type %j, action %j is refused with %j", async (type, action, error) => {
    setLang("en");
    const s = setup({});
    expect(await executeObjectAction("/w", type, action, {}, s.deps)).toMatchObject({ ok: false, error });
  });

  it("logs the batch under the action and type, then writes the notes of its effects", async () => {
    const s = setup(
      {
        parameters: [{ name: "tag" }, { name: "due" }],
        operations: [{ op: "createObject", objectType: "Pump", properties: { tag: "{{tag}}" } }],
        effects: [
          { kind: "createNote", title: "Pump {{tag}}", folder: "Plant", body: "# {{tag}}\n" },
          { kind: "appendToNote", note: "Plant/Log.md", text: "- {{tag}} added" },
          { kind: "addReminder", title: "Check {{tag}}", due: "{{due}}" },
        ],
      },
      new Map([["Plant/Log.md", "- first"]]),
    );
    const result = await executeObjectAction("/w", "Pump", "act", { tag: "P-7", due: "" }, s.deps);
    expect(result).toMatchObject({
      ok: true,
      created: 1,
      affected: [{ id: "obj:pump:p-7", op: "createObject" }],
      wrote: ["Plant/Pump P-7.md", "Plant/Log.md"],
      remindersChanged: true,
      effects: ['created note "Plant/Pump P-7.md"', 'appended to "Plant/Log.md"', 'added reminder "Check P-7"'],
    });
    expect(s.logged).toMatchObject([{ action: "act", objectType: "Pump", op: "createObject", targetId: "obj:pump:p-7" }]);
    expect(Object.fromEntries(s.notes)).toEqual({ "Plant/Log.md": "- first\n- P-7 added", "Plant/Pump P-7.md": "# P-7\n" });
  });

  it.each<[string, object, string]>([
    ["a folder ../x", { kind: "createNote", title: "T", folder: "../x", body: "b" }, TRAVERSAL],
    ["a folder from an argument", { kind: "createNote", title: "T", folder: "{{folder}}" }, TRAVERSAL],
    ["an absolute folder", { kind: "createNote", title: "T", folder: "/etc" }, MUST_BE_RELATIVE],
    ["a note outside", { kind: "appendToNote", note: "../n.md", text: "x" }, TRAVERSAL],
  ])("%s fails the effect and writes nothing", async (_name, effect, error) => {
    const s = setup({ parameters: [{ name: "folder" }], effects: [effect] }, new Map([["n.md", ""]]));
    await expect(executeObjectAction("/w", "Pump", "act", { folder: "a/../../x" }, s.deps)).rejects.toThrow(error);
    expect(Object.fromEntries(s.notes)).toEqual({ "n.md": "" });
  });

  describe("with the real reminders client", () => {
    afterEach(() => delete window.__ORVANE__);

    it("a reminder effect fails with the back end's text, the edits and earlier effects staying done", async () => {
      installFakeShell(async (cmd) => {
        throw new Error(`Command ${cmd} not found`);
      });
      const s = setup({
        operations: [{ op: "createObject", objectType: "Tank", properties: { name: "T9" } }],
        effects: [
          { kind: "createNote", title: "Before" },
          { kind: "addReminder", title: "R" },
        ],
      });
      await expect(executeObjectAction("/w", "Pump", "act", {}, { ...s.deps, reminders: remindersClient })).rejects.toThrow(
        "Command reminders_create not found",
      );
      expect(s.batches).toHaveLength(1);
      expect([...s.notes.keys()]).toEqual(["Before.md"]);
    });
  });
});

describe("creating an instance", () => {
  it.each<{ name: string; instance: Record<string, unknown>; lang?: Lang; error?: string; edit?: object }>([
    {
      name: "undeclared and blank properties are dropped, the key filled in and coerced",
      instance: { objectType: "Pump", primaryKey: "P-2", title: "Pump two", summary: "", props: { flow: "7.9", colour: "red", note: " " } },
      edit: { op: "createObject", objectType: "Pump", id: "obj:pump:p-2", primaryKey: "P-2", title: "Pump two", props: { tag: "P-2", flow: 7 } },
    },
    {
      name: "an undeclared type is created unvalidated, by title when it has no key",
      instance: { objectType: "Widget", title: "Blue Thing", summary: "s", props: { any: 1 } },
      edit: {
        op: "createObject",
        objectType: "Widget",
        id: "obj:widget:blue-thing",
        primaryKey: "",
        title: "Blue Thing",
        summary: "s",
        props: { any: 1 },
      },
    },
    { name: "a missing type", instance: { objectType: "" }, lang: "en", error: "root and objectType are required" },
    {
      name: "props that break the type",
      instance: { objectType: "Pump", props: { flow: "x" } },
      error: '"Pump" 인스턴스가 스키마와 맞지 않습니다: 속성 "tag" 은(는) 필수입니다.; 속성 "flow" 은(는) 숫자여야 합니다.',
    },
    {
      name: "the same in Japanese",
      instance: { objectType: "Pump", props: { flow: "x" } },
      lang: "ja",
      error: '"Pump" インスタンスがスキーマと一致しません: プロパティ "tag" は必須です。; プロパティ "flow" は数値でなければなりません。',
    },
  ])("$name", async ({ instance, lang, error, edit }) => {
    setLang(lang ?? "ko");
    const s = setup({});
    const result = await createObjectInstance("/w", instance as never, s.deps);
    if (error) {
      expect(result).toMatchObject({ ok: false, error });
      expect(s.batches).toEqual([]);
      return;
    }
    expect(s.batches).toEqual([[edit]]);
    expect(s.logged).toMatchObject([{ action: "createObjectInstance", objectType: instance.objectType }]);
    expect(s.refreshed()).toBe(1);
  });
});

describe("values", () => {
  it.each<[unknown, string, unknown]>([
    ["12.7", "integer", 12],
    [-3.9, "integer", -3],
    [" 4 ", "double", 4],
    ["", "integer", 0],
    [true, "double", 1],
    ["0x10", "integer", "0x10"],
    ["abc", "double", "abc"],
    ["yes", "boolean", true],
    ["no", "boolean", false],
    ['["a",1]', "array", ["a", 1]],
    ["[oops", "array", ["[oops"]],
    ["", "array", []],
    ['{"a":1}', "object", { a: 1 }],
    ["plain", "object", {}],
    [5, "string", "5"],
    [{ a: 1 }, "date", '{"a":1}'],
    [null, "integer", null],
  ])("%j as %s is %j", (value, type, expected) => {
    expect(coerceValue(value, type)).toEqual(expected);
  });

  it.each([
    ["Pump", "P-1", "obj:pump:p-1"],
    ["", "Ｐｕｍｐ  Ⅸ", "obj:pump-ix"],
    ["회의 Room", "!!!", "obj:회의-room:x"],
  ])("type %j and key %j give %j", (type, key, id) => {
    expect(instanceId(type, key)).toBe(id);
  });
});
