// The link index of the real-world notes (e2e/fixtures/markdown) and of a few notes that link to
// them (e2e/fixtures/wikilinks), as this page's own builder makes it, kept in
// e2e/fixtures/link-index.json. The back end's index is checked against the same file
// (src/workspace/link_index_test.cpp), so both read links, titles and texts alike.
// ORVANE_WRITE_LINK_INDEX=1 writes the file anew.
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";

import { describe, expect, it } from "vitest";

import type { ScanEntry } from "../api/types";
import { buildLinkIndex } from ".";
import { SECRET_SEAL } from "@/lib/secret";
import { registerNoteSeal } from "../data/seal";

// secret notes are sealed once their feature registers its seal, as it does in the window
registerNoteSeal(SECRET_SEAL);

const FIXTURES = join(__dirname, "../../../e2e/fixtures");
const EXPECTED = join(FIXTURES, "link-index.json");

function notesBelow(dir: string, base: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...notesBelow(path, base));
    else if (name.endsWith(".md")) out.push(relative(base, path));
  }
  return out;
}

/** The workspace the back end's test makes: the real-world notes at the top, the linking notes beside them, in path order. */
function workspaceEntries(): ScanEntry[] {
  const entries: ScanEntry[] = [];
  for (const folder of ["markdown", "wikilinks"]) {
    const base = join(FIXTURES, folder);
    for (const relPath of notesBelow(base, base)) {
      const text = readFileSync(join(base, relPath), "utf8");
      entries.push({ relPath, name: relPath.slice(relPath.lastIndexOf("/") + 1).replace(/\.md$/, ""), modifiedMs: 0, downloaded: true, text });
    }
  }
  return entries.sort((a, b) => (a.relPath < b.relPath ? -1 : a.relPath > b.relPath ? 1 : 0));
}

describe("the link index of real-world notes", () => {
  it("is the one kept for the back end's comparison", () => {
    const index = buildLinkIndex(workspaceEntries());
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
