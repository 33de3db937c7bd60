import { describe, expect, it } from "vitest";

import { searchFolders, type NoteIndex } from "./workspaceSearch";

const index = (notes: Array<[string, string]>): NoteIndex => ({
  notes: Object.fromEntries(notes.map(([name, text]) => [`${name}.md`, { relPath: `${name}.md`, name, title: name, text }])),
});

describe("search over several folders", () => {
  it("merges the folders' hits by score, folder order among equals, skipping an index not yet loaded", () => {
    const hits = searchFolders(
      [
        {
          root: "/a",
          name: "A",
          index: index([
            ["a1", "x"],
            ["a2", "x x x"],
          ]),
        },
        {
          root: "/b",
          name: "B",
          index: index([
            ["b1", "x x"],
            ["b2", "x"],
          ]),
        },
        { root: "/c", name: "C", index: undefined },
      ],
      "x",
    );
    expect(hits.map((h) => [h.folderName, h.name, h.score])).toEqual([
      ["A", "a2", 3],
      ["B", "b1", 2],
      ["A", "a1", 1],
      ["B", "b2", 1],
    ]);
    expect(hits[1]).toMatchObject({ root: "/b", relPath: "b1.md" });
  });

  it("answers at most 50 hits per folder, and none for a blank query", () => {
    const many = index(Array.from({ length: 70 }, (_, i) => [`n${i}`, "x"] as [string, string]));
    const folders = [
      { root: "/a", name: "A", index: many },
      { root: "/b", name: "B", index: many },
    ];
    expect(searchFolders(folders, "x")).toHaveLength(100);
    expect(searchFolders(folders, "  ")).toEqual([]);
  });
});
