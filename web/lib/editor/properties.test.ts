import { describe, expect, it } from "vitest";

import { readNote, serializeNote } from "@/lib/workspace";

import { emptyRow, extraFromRows, keyProblem, rowsFromExtra, withKey } from "./properties";

/** The key as it comes back after the note is saved and read again, behind a list-valued property. */
function storedKey(key: string): string[] {
  const meta = { id: "n", title: "T", created: "c", updated: "u", extra: { list: ["a"], [key]: "v" } };
  const { markdown } = serializeNote({ meta, markdownBody: "", blocks: [] });
  return Object.keys(readNote("n.md", "n", markdown, null).meta.extra ?? {}).filter((k) => k !== "list");
}

describe("property keys", () => {
  it.each([
    ["tags", true],
    ["due date", true],
    ["x - y", true],
    ["-x", true],
    ["-", true],
    ["#1", true],
    ["[x]", true],
    ['"q"', true],
    ["a：b", true], // a full-width colon is only a letter
    ["a:b", false],
    ["url:", false],
    [":", false],
    ["- x", false],
    ["  - x", false],
  ])("%j can be stored: %s, and comes back as typed exactly then", (key, storable) => {
    expect(keyProblem(key) === null).toBe(storable);
    expect(storedKey(key)).toEqual(storable ? [key] : expect.not.arrayContaining([key]));
  });

  it("keeps a refused key as a draft beside the key the note holds", () => {
    const [tags] = rowsFromExtra({ tags: ["a", "b"] });
    const refused = withKey(tags, "tags: x");
    expect(refused.draft).toBe("tags: x");
    expect(extraFromRows([refused])).toEqual({ tags: ["a", "b"] });
    const mended = withKey(refused, "topics");
    expect(mended.draft).toBeUndefined();
    expect(extraFromRows([mended])).toEqual({ topics: ["a", "b"] });
    // A new row with nothing storable typed yet writes nothing.
    expect(extraFromRows([withKey(emptyRow(), "- a")])).toBeUndefined();
  });
});
