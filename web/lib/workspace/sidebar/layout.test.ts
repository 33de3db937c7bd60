// Laying the tree out in steps: the first rows come from the listings before anything is built,
// and the finished tree is the one built and sorted at once.
import { describe, expect, it } from "vitest";

import type { FileEntry, NoteEntry } from "../api/types";
import { fileKindOf, mimeOf } from "@/lib/fileKinds";
import { runLayout, TreeLayout, type TreeListing } from "./layout";
import { buildTree, findNode, pinTest, sortTree, type TreeNode, type TreeRow, type TreeSort, visibleRows } from "./tree";

const note = (relPath: string, modifiedMs = 1): NoteEntry => ({
  relPath,
  name: relPath.replace(/^.*\//, "").replace(/\.md$/i, ""),
  modifiedMs,
  downloaded: true,
});
const file = (relPath: string, modifiedMs = 1): FileEntry => ({
  relPath,
  name: relPath.replace(/^.*\//, ""),
  ext: relPath.includes(".") ? relPath.slice(relPath.lastIndexOf(".") + 1) : "",
  kind: fileKindOf(relPath),
  mime: mimeOf(relPath),
  modifiedMs,
  size: 0,
  downloaded: true,
});
const listing = (notes: NoteEntry[], files: FileEntry[] = [], folders: string[] = []): TreeListing => ({ notes, files, folders });

/** Everything a row shows and does with its node. */
const row = (r: TreeRow) => [r.depth, r.node.key, r.node.name, r.node.entry, r.node.file, r.node.date, r.node.children.length > 0, r.expanded];
/** The whole tree, every field of every node. */
const dump = (nodes: readonly TreeNode[]): unknown[] => nodes.map((n) => [n.key, n.name, n.entry, n.file, n.date, dump(n.children)]);

const SORTS: Record<string, TreeSort> = {
  "name ascending": { folders: { key: "name", dir: "asc" }, files: { key: "name", dir: "asc" } },
  "name descending": { folders: { key: "name", dir: "desc" }, files: { key: "name", dir: "desc" } },
  "folders by date, files by name": { folders: { key: "date", dir: "desc" }, files: { key: "name", dir: "asc" } },
  "files by date, oldest first": { folders: { key: "name", dir: "asc" }, files: { key: "date", dir: "asc" } },
};

/** A listing with the same shapes again and again, from a seed (paths named once each). */
function generated(seed: number, size: number): TreeListing {
  let s = seed;
  const rand = (n: number) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s % n;
  };
  const parts = ["a", "A", "b", "item 2", "item 10", "Ä", ".hidden", "x"];
  const path = () => Array.from({ length: 1 + rand(4) }, () => parts[rand(parts.length)]).join("/");
  const notes = new Map<string, NoteEntry>();
  const files = new Map<string, FileEntry>();
  const folders = new Set<string>();
  for (let i = 0; i < size; i++) {
    const p = path();
    const kind = rand(10);
    // a note, a folder note, a note whose ".md" has capitals, a file, a file that meets a
    // note's key, a listed folder
    if (kind < 4) notes.set(`${p}.md`, note(`${p}.md`, rand(50)));
    else if (kind === 4) notes.set(`${p}/${p.replace(/^.*\//, "")}.md`, note(`${p}/${p.replace(/^.*\//, "")}.md`, rand(50)));
    else if (kind === 5) notes.set(`${p}.MD`, note(`${p}.MD`, rand(50)));
    else if (kind === 6) files.set(`${p}.png`, file(`${p}.png`, rand(50)));
    else if (kind === 7) files.set(p, file(p, rand(50)));
    else folders.add(rand(2) ? p : `${p}/`);
  }
  return listing([...notes.values()], [...files.values()], [...folders]);
}

const CASES: [string, TreeListing][] = [
  ["notes at the top, numeric names", listing(Array.from({ length: 700 }, (_, i) => note(`Note ${(i * 37) % 700}.md`, i % 9)))],
  ["many notes at the top, listed in reverse order", listing(Array.from({ length: 5000 }, (_, i) => note(`Note ${4999 - i}.md`, 5000 - i)))],
  [
    "folder notes and sub-page folders",
    listing(
      [note("Projects/Projects.md", 3), note("Projects/Todo.md", 8), note("Plan.md", 5), note("Plan/Step.md", 2), note("z.md", 9)],
      [],
      ["Projects", "Plan", "Empty"],
    ),
  ],
  ["a chain of folder notes", listing([note("A/A/A.md", 4), note("A/x.md", 1), note("A/A/y.md", 7)], [], ["A", "A/A", "A/A/A"])],
  ["a file at a folder note's key", listing([note("D/D.md", 2), note("D/e.md", 1)], [file("D/D", 9)], ["D"])],
  ["a file on a chain of folder notes", listing([note("E/E/E.md", 2), note("E/other.md", 1), note("F/F/F.md")], [file("E/E", 9)], ["E", "F"])],
  ["a file that meets a note's key", listing([note("a.txt.md", 2), note("b.md", 1)], [file("a.txt", 9), file("c.txt", 3)])],
  ["notes whose keys differ only in the case of .md", listing([note("N.md", 1), note("N.MD", 6), note("N/in.md", 2), note("M.Md", 4)])],
  ["listed folders with trailing slashes, nested and empty", listing([note("x/y/z.md", 1)], [], ["x/", "x/y/", "w//", "v"])],
  [
    "odd keys: empty segments, a leading slash, an empty name",
    listing([note("a//b.md"), note("/lead.md"), note(".md"), note("trail/.md"), note("q/q/.md")], [file("/f.png")], ["//"]),
  ],
  [
    "dot names and letters with accents",
    listing([note(".u-maker/a.md"), note("ä.md"), note("a.md"), note("Ä/b.md"), note("A.md"), note("B.md")], [file(".env")]),
  ],
  [
    "a level longer than a sorting run, with many ties on date",
    listing([
      ...Array.from({ length: 1500 }, (_, i) => note(`Big/n${i}.md`, i % 4)),
      ...Array.from({ length: 600 }, (_, i) => note(`Big/sub ${i}/x.md`, i % 5)),
    ]),
  ],
  [
    "a folder note's sub-pages named like the folder's own, more than a sorting run of them",
    listing(
      [note("P/P.md"), ...Array.from({ length: 400 }, (_, i) => [note(`P/P/n${i}.md`, i % 3), note(`P/n${i}.md`, i % 2)]).flat()],
      [],
      ["P", "P/P"],
    ),
  ],
  ["generated, seed 1", generated(1, 400)],
  ["generated, seed 7", generated(7, 900)],
  ["generated, seed 42", generated(42, 2500)],
];

const allFolders = (l: TreeListing) => {
  const keys = new Set<string>();
  const add = (p: string) => {
    const parts = p.split("/");
    for (let i = 1; i <= parts.length; i++) keys.add(parts.slice(0, i).join("/"));
  };
  l.folders.forEach((f) => add(f.replace(/\/+$/, "")));
  l.notes.forEach((n) => add(n.relPath.replace(/\.md$/i, "")));
  l.files.forEach((f) => add(f.relPath));
  return keys;
};

describe("laying the tree out in steps", () => {
  describe.each(Object.entries(SORTS))("sorted by %s", (_, sort) => {
    it.each(CASES)("%s: the finished tree is the one built at once", (_, l) => {
      const layout = new TreeLayout(l, sort, () => false, 0);
      expect(layout.built).toBeNull();
      let slices = 0;
      while (!layout.done) {
        layout.step();
        slices++;
      }
      expect(dump(layout.tree!)).toEqual(dump(sortTree(buildTree(l.notes, l.files, l.folders), sort)));
      if (l.notes.length > 2000) expect(slices).toBeGreaterThan(2);
    });

    it.each(CASES)("%s: the first rows, before anything is built, are the finished tree's", (_, l) => {
      const whole = sortTree(buildTree(l.notes, l.files, l.folders), sort);
      for (const expanded of [new Set<string>(), allFolders(l), new Set([...allFolders(l)].filter((_, i) => i % 3 === 0))]) {
        const rows = visibleRows(whole, expanded);
        for (const count of [1, 5, 64, rows.length]) {
          const layout = new TreeLayout(l, sort, () => false, 0);
          const first = layout.rows(expanded, count);
          expect(first.slice(0, count).map(row)).toEqual(rows.slice(0, count).map(row));
          expect(layout.total(expanded)).toBe(rows.length);
        }
      }
    });
  });

  it.each(CASES)("%s: documents and folders are found before anything is built, as in the finished tree", (_, l) => {
    const whole = sortTree(buildTree(l.notes, l.files, l.folders), SORTS["name ascending"]);
    const layout = new TreeLayout(l, SORTS["name ascending"], () => false, 0);
    const seen = (n: TreeNode | null) => n && [n.key, n.entry, n.file, n.children.length > 0];
    // up to about 300 of each (finding walks whole levels)
    const some = <T>(xs: T[]) => xs.filter((_, i) => i % Math.ceil(xs.length / 300) === 0);
    for (const path of [...some(l.notes.map((n) => n.relPath)), ...some(l.files.map((f) => f.relPath)), "missing.md", "a/missing.md"]) {
      expect(seen(layout.find(path))).toEqual(seen(findNode(whole, path)));
    }
    for (const key of [...some([...allFolders(l)]), "missing"]) expect(seen(layout.find(key, true))).toEqual(seen(findNode(whole, key, true)));
    expect(layout.built).toBeNull();
  });

  it("the first rows are laid out without building the tree, unless two children share a name", () => {
    const plain = new TreeLayout(CASES[0][1], SORTS["name ascending"], () => false, 0);
    expect(plain.rows(new Set(), 3).map((r) => r.node.name)).toEqual(["Note 0", "Note 1", "Note 2"]);
    expect(plain.built).toBeNull();
    // "P" takes the note P/P.md, so P/P/x and P/x both show as P's child "x"
    const tied = listing([note("P/P.md"), note("P/P/x.md", 5), note("P/x.md", 9)], [], ["P", "P/P"]);
    const layout = new TreeLayout(tied, SORTS["files by date, oldest first"], () => false, 0);
    const rows = layout.rows(new Set(["P"]), 3);
    expect(rows.map((r) => [r.node.key, r.depth])).toEqual([
      ["P", 0],
      ["P/P/x", 1],
      ["P/x", 1],
    ]);
    expect(layout.done).toBe(true);
  });

  it("pins order the first rows as they order the finished tree", () => {
    const l = listing([note("z.md"), note("y.md"), note("F/in.md")], [file("k.png")], ["A", "B", "F"]);
    const pins = pinTest("/ws", [
      { root: "/ws", relPath: "k.png" },
      { root: "/ws", relPath: "B/" },
      { root: "/ws", relPath: "z.md" },
    ]);
    const sort = SORTS["name ascending"];
    const layout = new TreeLayout(l, sort, pins, 0);
    expect(layout.rows(new Set(["F"]), 10).map(row)).toEqual(
      visibleRows(sortTree(buildTree(l.notes, l.files, l.folders), sort, pins), new Set(["F"])).map(row),
    );
    expect(layout.rows(new Set(), 10).map((r) => r.node.name)).toEqual(["B", "k.png", "z", "A", "F", "y"]);
    // a level long enough to be picked from rather than sorted
    const big = listing(
      Array.from({ length: 4000 }, (_, i) => note(`n${i}.md`, i)),
      [],
      ["Z", "Y"],
    );
    const bigPins = pinTest("/ws", [
      { root: "/ws", relPath: "n3999.md" },
      { root: "/ws", relPath: "n2500.md" },
      { root: "/ws", relPath: "Y/" },
    ]);
    for (const sort of Object.values(SORTS)) {
      const whole = visibleRows(sortTree(buildTree(big.notes, big.files, big.folders), sort, bigPins), new Set());
      expect(new TreeLayout(big, sort, bigPins, 0).rows(new Set(), 8).map(row)).toEqual(whole.slice(0, 8).map(row));
    }
  });

  it("a small listing is laid out at once; a large one in slices between the page's own work", async () => {
    expect(new TreeLayout(CASES[1][1], SORTS["name ascending"]).done).toBe(true);
    const l = listing(Array.from({ length: 20000 }, (_, i) => note(`n${(i * 7919) % 20000}.md`)));
    const layout = new TreeLayout(l, SORTS["name ascending"]);
    expect(layout.done).toBe(false);
    const stages: string[] = [];
    let ticks = 0;
    const timer = setInterval(() => ticks++, 0);
    await new Promise<void>((resolve) => runLayout(layout, (s) => (stages.push(s), s === "done" && resolve()), 2));
    clearInterval(timer);
    expect(stages).toEqual(["built", "done"]);
    expect(ticks).toBeGreaterThan(0);
    expect(
      layout
        .rows(new Set(), 0)
        .slice(0, 3)
        .map((r) => r.node.name),
    ).toEqual(["n0", "n1", "n2"]);
  });

  it("a stopped layout does no more work", async () => {
    const layout = new TreeLayout(listing(Array.from({ length: 20000 }, (_, i) => note(`n${i}.md`))), SORTS["name ascending"]);
    const stop = runLayout(layout, () => {});
    stop();
    await new Promise((r) => setTimeout(r, 150));
    expect(layout.built).toBeNull();
  });
});
