// The link index of the real-world notes (e2e/fixtures/markdown) and of a few notes that link to
// them (e2e/fixtures/wikilinks), as this page's own builder makes it, kept in
// e2e/fixtures/link-index.json. The back end's index is checked against the same file
// (src/workspace/link_index_test.cpp), so both read links, titles and texts alike.
// ORVANE_WRITE_LINK_INDEX=1 writes the file anew.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { fixtureWorkspaceEntries } from "@/e2e/fixtures/notes";

import { buildLinkIndex } from ".";
import { SECRET_SEAL } from "@/lib/secret";
import { registerNoteSeal } from "../data/seal";

// secret notes are sealed once their feature registers its seal, as it does in the window
registerNoteSeal(SECRET_SEAL);

const FIXTURES = join(__dirname, "../../../e2e/fixtures");
const EXPECTED = join(FIXTURES, "link-index.json");

describe("the link index of real-world notes", () => {
  it("is the one kept for the back end's comparison", () => {
    const index = buildLinkIndex(fixtureWorkspaceEntries());
    const notes = Object.values(index.notes).map((n) => ({
      relPath: n.relPath,
      name: n.name,
      title: n.title,
      textLength: n.textLength,
      textHash: n.textHash,
      links: n.outgoing.map((l) => ({ target: l.target, ...(l.alias ? { alias: l.alias } : {}), relPath: l.relPath })),
    }));
    const made = { notes, backlinks: index.backlinks };
    if (process.env.ORVANE_WRITE_LINK_INDEX === "1") writeFileSync(EXPECTED, `${JSON.stringify(made, null, 1)}\n`);
    expect(made).toEqual(JSON.parse(readFileSync(EXPECTED, "utf8")));
    // the linking notes do link: resolved, unresolved, by title, through a heading
    const hub = notes.find((n) => n.relPath === "Links.md")!;
    expect(hub.links.filter((l) => l.relPath != null).length).toBeGreaterThan(8);
    expect(hub.links.some((l) => l.relPath == null)).toBe(true);
  });
});
