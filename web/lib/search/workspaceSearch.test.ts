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

describe("one search of a folder at a time", () => {
  it("asks only the last of the keys typed while a search is on its way, and drops those it replaced", async () => {
    const { oneSearchAtATime, SupersededSearch } = await import("./workspaceSearch");
    const asked: string[] = [];
    let finishFirst: (hits: []) => void = () => {};
    const ask = (q: string) => () => {
      asked.push(q);
      return q === "g" ? new Promise<[]>((done) => (finishFirst = done)) : Promise.resolve([{ relPath: `${q}.md`, name: q, score: 1, snippet: "" }]);
    };
    const g = oneSearchAtATime("/w", ask("g"));
    const gr = oneSearchAtATime("/w", ask("gr"));
    const gra = oneSearchAtATime("/w", ask("gra"));
    // another folder is not held up
    await expect(oneSearchAtATime("/other", ask("x"))).resolves.toHaveLength(1);
    await expect(gr).rejects.toBeInstanceOf(SupersededSearch);
    expect(asked).toEqual(["g", "x"]);
    finishFirst([]);
    await expect(g).resolves.toEqual([]);
    await expect(gra).resolves.toEqual([{ relPath: "gra.md", name: "gra", score: 1, snippet: "" }]);
    expect(asked).toEqual(["g", "x", "gra"]);
    // a failure frees the folder for the next search
    await expect(oneSearchAtATime("/w", () => Promise.reject(new Error("gone")))).rejects.toThrow("gone");
    await expect(oneSearchAtATime("/w", ask("next"))).resolves.toHaveLength(1);
  });
});
