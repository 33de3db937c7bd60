import { describe, expect, it } from "vitest";

import { markTerms, searchNotes, snippetOf, type SearchableNote } from "./score";

const note = (name: string, text: string, title = name): SearchableNote => ({ relPath: `${name}.md`, name, title, text });
const scores = (notes: SearchableNote[], query: string, limit?: number) => searchNotes(notes, query, limit).map((h) => [h.name, h.score]);

describe("search scores", () => {
  it.each([
    ["each term scores on its own: plan plan counts twice", [note("A", "a plan and a plan")], "plan plan", [["A", 4]]],
    ["occurrences do not overlap: aaa is once in aaaa", [note("A", "aaaa")], "aaa", [["A", 1]]],
    ["title and name both holding the term: 15 and the text's occurrences", [note("Plan", "plan, Plan, PLAN")], "plan", [["Plan", 18]]],
    ["title only: 10", [note("x", "nothing", "Roadmap")], "road", [["x", 10]]],
    ["name only: 5", [note("roadmap", "nothing", "Other")], "ROAD", [["roadmap", 5]]],
    ["no match, no hit; a blank query none at all", [note("A", "text")], "zzz", []],
    ["a blank query", [note("A", "text")], "   ", []],
    ["terms add up across title, name and text", [note("Budget plan", "plan the budget")], " Budget   plan ", [["Budget plan", 32]]],
    ["case-insensitive beyond ASCII", [note("x", "ÉCOLE école Straße STRASSE İstanbul")], "école i", [["x", 3]]],
  ] as const)("%s", (_, notes, query, want) => {
    expect(scores([...notes], query)).toEqual(want);
  });

  it("sorts by score, keeps index order among equals and cuts to the limit", () => {
    const notes = [note("a", "x"), note("b", "x x x"), note("c", "x"), note("d", "x x"), note("e", "x")];
    expect(scores(notes, "x")).toEqual([
      ["b", 3],
      ["d", 2],
      ["a", 1],
      ["c", 1],
      ["e", 1],
    ]);
    expect(scores(notes, "x", 3)).toEqual([
      ["b", 3],
      ["d", 2],
      ["a", 1],
    ]);
    expect(
      searchNotes(
        Array.from({ length: 40 }, (_, i) => note(`n${i}`, "x")),
        "x",
      ),
    ).toHaveLength(30);
  });
});

describe("snippets", () => {
  const long = `${"a".repeat(100)} target ${"b".repeat(200)}`;
  it.each([
    [
      "a term found only in the title: the text's first 120 characters, trimmed",
      note("x", `  ${"w ".repeat(80)}`, "Plan"),
      "plan",
      "w ".repeat(59).trim(),
    ],
    ["a term near the start: from 0, no leading ellipsis", note("x", "The plan is\n\n  simple."), "plan", "The plan is simple."],
    ["a term deep inside: 40 before it, 120 long, ellipses both sides", note("x", long), "TARGET", `…${long.slice(61, 181)}…`],
    [
      "the first term decides, even when a later one is found first",
      note("x", `alpha ${"-".repeat(60)} beta`),
      "beta alpha",
      `…${`alpha ${"-".repeat(60)} beta`.slice(27)}`,
    ],
  ] as const)("%s", (_, n, query, want) => {
    expect(searchNotes([n], query)[0].snippet).toBe(want);
  });

  it("is the text's start when the term is not in it", () => {
    expect(snippetOf("short text", null, "zz")).toBe("short text");
  });
});

describe("marking", () => {
  it.each([
    ["every occurrence of any term, case-insensitive", "Plan the plan; PLANNED", ["plan"], "[Plan] the [plan]; [PLAN]NED"],
    ["terms used literally, not as patterns", "a.b axb (c)", ["a.b", "(c)"], "[a.b] axb [(c)]"],
    ["the longer of overlapping terms wins", "planet plan", ["plan", "planet"], "[planet] [plan]"],
    ["nothing to mark", "text", [], "text"],
  ] as const)("%s", (_, text, terms, want) => {
    expect(
      markTerms(text, terms)
        .map((p) => (p.mark ? `[${p.text}]` : p.text))
        .join(""),
    ).toBe(want);
  });
});
