import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { todoSettings } from "@/lib/settings";

import { linkedReminderLists } from "./client";
import { allLabels, normalizeLabels, workspaceDisplayName, dueFromPicker, labelColour, noteEdit, nowIso, priorityName, readSuggestion, researchDirective, titleEdit } from "./rules";

const TZ = process.env.TZ;
beforeEach(() => void (process.env.TZ = "Asia/Seoul"));
afterEach(() => void (process.env.TZ = TZ));

describe("groups and labels", () => {
  it.each([
    [{ todoGroups: ["  Work ", "", "Home", "Work"] }, ["Work", "Home"]],
    [{ todoGroups: [" ", ""], todoListName: " Inbox " }, ["Inbox"]],
    [{ name: "notes" }, ["notes"]],
    [{}, ["ORVANE"]],
  ])("groups of %j", (ws, groups) => expect(linkedReminderLists(ws)).toEqual(groups));

  it("names the one group after the folder when nothing is set", () => {
    expect(workspaceDisplayName("/home/u/notes/")).toBe("notes");
    expect(todoSettings.effective(todoSettings.normalize({}), { displayName: workspaceDisplayName("/home/u/notes/") }).todoGroups).toEqual(["notes"]);
  });

  it.each([
    [["  ##Deep   work\t now "], ["Deep work now"]],
    [["#", "  ", "a", "a"], ["a"]],
    [["x".repeat(40)], ["x".repeat(32)]],
    [["y".repeat(31) + "   z"], ["y".repeat(31)]],
  ])("labels %j", (input, out) => expect(normalizeLabels(input)).toEqual(out));

  it("sorts all labels in Korean collation, once each", () => {
    expect(allLabels({ a: ["하나", "b"], c: ["가", "b", "a"] })).toEqual(["가", "하나", "a", "b"]);
  });

  it("colours a label by its 32-bit hash", () => {
    // "a" is 97; a long label wraps past 2^32 and stays unsigned.
    expect(labelColour("a")).toEqual({ background: "hsl(97 70% 92%)", color: "hsl(97 45% 30%)" });
    expect(labelColour("x".repeat(30)).background).toMatch(/^hsl\(\d{1,3} 70% 92%\)$/);
  });
});

it.each([
  [undefined, undefined],
  [0, undefined],
  [-3, undefined],
  [1, "high"],
  [4, "high"],
  [5, "medium"],
  [6, "low"],
  [9, "low"],
])("priority %s → %s", (n, name) => expect(priorityName(n)).toBe(name));

describe("research directive", () => {
  it.each([
    ["Trip plan (search flights)", { cleanTitle: "Trip plan", directive: "search flights" }],
    ["여행 계획【항공권 찾아봐】", { cleanTitle: "여행 계획", directive: "항공권 찾아봐" }],
    ["(look up prices)", { cleanTitle: "(look up prices)", directive: "look up prices" }],
    ["Buy milk (2 litres)", null],
    ["Research flights and note the cheapest", { cleanTitle: "Research flights and note the cheapest", directive: "Research flights and note the cheapest" }],
    ["검색 결과 메모하기", { cleanTitle: "검색 결과 메모하기", directive: "검색 결과 메모하기" }],
    ["Search flights", null],
    ["   ", null],
    ["치과 예약 (전화번호 찾아줘)", { cleanTitle: "치과 예약", directive: "전화번호 찾아줘" }],
    ["치과 조사해서 정리 [다음 주]", null],
    ["맛집 조사 후 노트에 정리", { cleanTitle: "맛집 조사 후 노트에 정리", directive: "맛집 조사 후 노트에 정리" }],
    ["병원 알아 봐서 적어 두기", { cleanTitle: "병원 알아 봐서 적어 두기", directive: "병원 알아 봐서 적어 두기" }],
    ["Hotels LOOKUP and JOT", { cleanTitle: "Hotels LOOKUP and JOT", directive: "Hotels LOOKUP and JOT" }],
    ["Visa （ research ）", { cleanTitle: "Visa", directive: "research" }],
  ])("%s", (title, out) => expect(researchDirective(title)).toEqual(out));
});

describe("local times and the date picker", () => {
  it("writes the local time with its offset", () => {
    expect(nowIso(new Date("2026-03-04T00:05:06Z"))).toBe("2026-03-04T09:05:06+09:00");
  });

  it.each([
    ["2026-05-01", "2026-05-01T14:30:00+09:00", undefined],
    ["", undefined, undefined],
    ["", "2026-05-01T14:30:00+09:00", ""],
    ["2026-05-03", "2026-05-01T14:30:45+09:00", "2026-05-03T14:30:00+09:00"],
    ["2026-05-03", undefined, "2026-05-03T09:00:00+09:00"],
  ])("picked %j with due %j", (picked, due, sent) => expect(dueFromPicker(picked, due)).toBe(sent));

  it.each([
    ["   ", "Old", undefined],
    [" Old ", "Old", undefined],
    [" New ", "Old", "New"],
  ])("title %j", (text, cur, sent) => expect(titleEdit(text, cur)).toBe(sent));

  it.each([
    ["", undefined, undefined],
    ["", "was", ""],
    ["null", undefined, "null"],
    ["same", "same", undefined],
  ])("note %j over %j", (text, cur, sent) => expect(noteEdit(text, cur)).toBe(sent));
});

describe("the model's suggestion", () => {
  it.each([
    ['```json\n{"dueIso": "2026-05-01T18:00:00+09:00", "priority": "high"}\n```', { dueIso: "2026-05-01T18:00:00+09:00", priority: "high" }],
    ['Sure: {"dueIso": "2026-05-01T18:00:00+09:00", "meta": {"x": "}"}, "priority": "low"} and {"priority":"high"}', { dueIso: "2026-05-01T18:00:00+09:00", priority: "low" }],
    ['{"dueIso": "tomorrow", "priority": "urgent"}', {}],
    ['{"dueIso": null, "priority": "none"}', {}],
    ["{not json}", {}],
    ["none", {}],
    ['{"priority": "medium"', {}],
  ])("%s", (answer, out) => expect(readSuggestion(answer)).toEqual(out));
});
