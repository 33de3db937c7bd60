// The hits the workspace search gives for a table of notes and queries (the cases of
// score.test.ts, and queries over the real-world notes of e2e/fixtures/markdown), kept in
// e2e/fixtures/search-cases.json: the back end's full-text search must answer the same hits in
// the same order (src/workspace/text_search_test.cpp). ORVANE_WRITE_SEARCH_CASES=1 writes the
// file anew.
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { isSecretFrontMatter } from "@/lib/secret";
import { parseFrontMatter } from "@/lib/workspace";

import { searchNotes, type SearchableNote } from "./score";

const FIXTURES = join(__dirname, "../../e2e/fixtures");
const EXPECTED = join(FIXTURES, "search-cases.json");

/** A note as written to disk: its file name, and its front matter's title when that differs. */
interface CaseNote {
  name: string;
  title?: string;
  text: string;
}

const sets: Array<{ notes: CaseNote[]; queries: Array<[string, number?]> }> = [
  { notes: [{ name: "A", text: "a plan and a plan" }], queries: [["plan plan"], ["plan"], ["zzz"], ["   "]] },
  { notes: [{ name: "A", text: "aaaa" }], queries: [["aaa"], ["aa"], ["a"]] },
  { notes: [{ name: "Plan", text: "plan, Plan, PLAN" }], queries: [["plan"], ["PLAN pla"]] },
  { notes: [{ name: "x", title: "Roadmap", text: "nothing" }], queries: [["road"], ["roadmap nothing"]] },
  { notes: [{ name: "roadmap", title: "Other", text: "nothing" }], queries: [["ROAD"]] },
  { notes: [{ name: "Budget plan", text: "plan the budget" }], queries: [[" Budget   plan "]] },
  { notes: [{ name: "x", text: "ÉCOLE école Straße STRASSE İstanbul" }], queries: [["école i"], ["strasse"], ["straße"], ["istanbul"]] },
  {
    notes: ["a:x", "b:x x x", "c:x", "d:x x", "e:x"].map((s) => ({ name: s.split(":")[0], text: s.split(":")[1] })),
    queries: [["x"], ["x", 3]],
  },
  { notes: Array.from({ length: 40 }, (_, i) => ({ name: `n${i}`, text: "xyz" })), queries: [["xyz"], ["xy", 50]] },
  {
    notes: [
      { name: "w", title: "Plan", text: `  ${"w ".repeat(80)}` },
      { name: "s", text: "The plan is\n\n  simple." },
      { name: "l", text: `${"a".repeat(100)} target ${"b".repeat(200)}` },
      { name: "f", text: `alpha ${"-".repeat(60)} beta` },
      { name: "e", text: "emoji 😀 plan 😀 then target" },
    ],
    queries: [["plan"], ["TARGET"], ["beta alpha"], ["😀"]],
  },
];

const FIXTURE_QUERIES = ["react", "the", "install npm", "a", "é", "Markdown table", "zzzz", "use strict", "#", "changelog"];

/** A case note as the search reads it: the name is the file's, the title the front matter's, the text the body. */
function searchable(relPath: string, name: string, file: string): SearchableNote {
  const { data, body } = parseFrontMatter(file);
  const title = typeof data.title === "string" && data.title !== "" ? data.title : name;
  return { relPath, name, title, text: isSecretFrontMatter(data) ? "" : body };
}

export const fileOf = (n: CaseNote) => (n.title ? `---\ntitle: ${n.title}\n---\n${n.text}` : n.text);

describe("the workspace search's hits kept for the back end", () => {
  it("are the page's own search's", () => {
    const made = {
      sets: sets.map((s) => {
        const notes = s.notes.map((n) => searchable(`${n.name}.md`, n.name, fileOf(n)));
        return {
          notes: s.notes.map((n) => ({ relPath: `${n.name}.md`, file: fileOf(n) })),
          queries: s.queries.map(([query, limit]) => ({ query, limit: limit ?? 30, hits: searchNotes(notes, query, limit ?? 30) })),
        };
      }),
      fixtures: (() => {
        const dir = join(FIXTURES, "markdown");
        const notes = readdirSync(dir)
          .filter((f) => f.endsWith(".md"))
          .sort()
          .map((f) => searchable(f, f.replace(/\.md$/, ""), readFileSync(join(dir, f), "utf8")));
        return FIXTURE_QUERIES.map((query) => ({ query, limit: 50, hits: searchNotes(notes, query, 50) }));
      })(),
    };
    if (process.env.ORVANE_WRITE_SEARCH_CASES === "1") writeFileSync(EXPECTED, `${JSON.stringify(made, null, 1)}\n`);
    expect(made).toEqual(JSON.parse(readFileSync(EXPECTED, "utf8")));
    // the table reaches both of the back end's ways: narrowed by its index and read whole
    expect(made.fixtures.find((q) => q.query === "react")!.hits.length).toBeGreaterThan(3);
    expect(made.fixtures.find((q) => q.query === "a")!.hits.length).toBeGreaterThan(40);
  });
});
