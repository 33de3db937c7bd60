// Drop targets, move planning, rename planning, new folder names and absolute paths.
import { describe, expect, it } from "vitest";

import { buildTree, findNode } from "./tree";
import {
  absolutePath,
  canDropWithin,
  type DragSource,
  dropTargetOf,
  type Listing,
  newFolderPath,
  planFileRename,
  planFolderRename,
  planMoveWithin,
  planNoteRename,
} from "./moves";

const listing = (notes: string[], files: string[] = [], folders: string[] = []): Listing => ({
  notes: notes.map((relPath) => ({ relPath })),
  files: files.map((relPath) => ({ relPath })),
  folders,
});
const k = (key: string): DragSource => ({ key, isFile: false });
const f = (key: string): DragSource => ({ key, isFile: true });

describe("drop targets", () => {
  const nodes = buildTree(
    [
      { relPath: "Plan.md", name: "Plan", modifiedMs: 1, downloaded: true },
      { relPath: "Box/in.md", name: "in", modifiedMs: 1, downloaded: true },
    ],
    [{ relPath: "Box/a.pdf", name: "a.pdf", ext: "pdf", kind: "pdf", mime: "application/pdf", modifiedMs: 1, size: 0, downloaded: true }],
    ["Box"],
  );
  it.each([
    ["a folder takes the drop", "Box", true, "Box"],
    ["a note takes it into its sub-page folder", "Plan.md", false, "Plan"],
    ["a file hands it to its folder", "Box/a.pdf", false, "Box"],
  ])("%s", (_, path, folder, target) => {
    expect(dropTargetOf(findNode(nodes, path, folder)!)).toBe(target);
  });

  it.each<[string, DragSource[], string, boolean]>([
    ["onto its own folder: nothing new", [f("A/x.pdf")], "A", false],
    ["a folder onto itself", [k("A")], "A", false],
    ["a folder onto its own child", [k("A")], "A/B", false],
    ["one of two not yet there", [f("A/x.pdf"), f("y.pdf")], "A", true],
    ["to the top level", [k("A/B")], "", true],
    ["a sibling whose name starts alike is not inside", [k("A")], "AB", true],
  ])("%s", (_, sources, target, ok) => {
    expect(canDropWithin(sources, target)).toBe(ok);
  });
});

describe("moving within a folder", () => {
  it("a folder moves as one folder rename, whatever it holds beyond the listing", () => {
    // Proj holds .git, node_modules, hidden files and empty folders the listings never show
    const l = listing(["Proj/readme.md"], ["Proj/src/a.ts"], ["Proj", "Proj/src", "Archive"]);
    expect(planMoveWithin([k("Proj")], "Archive", l)).toEqual([{ kind: "folder", from: "Proj", to: "Archive/Proj" }]);
  });

  it("an empty folder moves too", () => {
    expect(planMoveWithin([k("Empty")], "Box", listing([], [], ["Empty", "Box"]))).toEqual([{ kind: "folder", from: "Empty", to: "Box/Empty" }]);
  });

  it("a note moves with its sub-page folder", () => {
    const l = listing(["Plan.md", "Plan/Step.md"], [], ["Plan", "Box"]);
    expect(planMoveWithin([k("Plan")], "Box", l)).toEqual([
      { kind: "note", from: "Plan.md", to: "Box/Plan.md" },
      { kind: "folder", from: "Plan", to: "Box/Plan" },
    ]);
  });

  it("a folder note moves as its folder", () => {
    const l = listing(["Projects/Projects.md"], [], ["Projects", "Box"]);
    expect(planMoveWithin([k("Projects")], "Box", l)).toEqual([{ kind: "folder", from: "Projects", to: "Box/Projects" }]);
  });

  it("sources inside a moved folder are dropped; files keep their names", () => {
    const l = listing(["A/n.md"], ["A/x.pdf", "y.pdf"], ["A", "B"]);
    expect(planMoveWithin([k("A"), f("A/x.pdf"), f("y.pdf")], "B", l)).toEqual([
      { kind: "folder", from: "A", to: "B/A" },
      { kind: "file", from: "y.pdf", to: "B/y.pdf" },
    ]);
  });

  it.each<[string, DragSource[], string, Listing]>([
    ["two notes onto the same destination name", [k("A/n"), k("B/n")], "C", listing(["A/n.md", "B/n.md"], [], ["A", "B", "C"])],
    ["a destination already taken", [k("n")], "C", listing(["n.md", "C/n.md"], [], ["C"])],
    ["a folder onto its own child", [k("A")], "A/B", listing(["A/B/x.md"], [], ["A", "A/B"])],
    ["a folder's destination taken by a folder", [k("A")], "C", listing([], [], ["A", "C", "C/A"])],
    ["nothing to move", [k("ghost")], "C", listing([], [], ["C"])],
  ])("nothing happens: %s", (_, sources, target, l) => {
    expect(planMoveWithin(sources, target, l)).toBeNull();
  });

  it("keeps case: a folder differing only in case is another folder", () => {
    expect(planMoveWithin([k("a")], "Box", listing([], [], ["a", "Box", "Box/A"]))).toEqual([{ kind: "folder", from: "a", to: "Box/a" }]);
  });
});

describe("renaming", () => {
  const l = listing(["Plan.md", "Plan/Step.md", "Projects/Projects.md", "Other.md"], ["doc.pdf", "x.txt"], ["Plan", "Projects", "Taken"]);
  it.each([
    [
      "a note with sub-pages renames its folder too",
      "Plan.md",
      "Roadmap",
      [
        { kind: "note", from: "Plan.md", to: "Roadmap.md" },
        { kind: "folder", from: "Plan", to: "Roadmap" },
      ],
    ],
    [
      "a folder note renames the folder, then the note inside",
      "Projects/Projects.md",
      "Work",
      [
        { kind: "folder", from: "Projects", to: "Work" },
        { kind: "note", from: "Work/Projects.md", to: "Work/Work.md" },
      ],
    ],
    ["a plain note", "Other.md", " Renamed ", [{ kind: "note", from: "Other.md", to: "Renamed.md" }]],
    ["refused: a note of that name", "Other.md", "Plan", null],
    ["refused: a folder of that name", "Other.md", "Taken", null],
    ["refused: a file of that name", "Other.md", "doc.pdf", null],
    ["refused: unchanged", "Other.md", "Other", null],
    ["refused: empty", "Other.md", "   ", null],
    ["refused: holds a slash", "Other.md", "a/b", null],
  ])("note: %s", (_, relPath, value, expected) => {
    expect(planNoteRename(relPath, value, l)).toEqual(expected);
  });

  it.each([
    ["renamed", "Taken", "Free", [{ kind: "folder", from: "Taken", to: "Free" }]],
    ["refused: a note's sub-page key", "Taken", "Plan", null],
    ["refused: a note of that name", "Taken", "Other", null],
    ["refused: a file", "Taken", "x.txt", null],
  ])("folder: %s", (_, key, value, expected) => {
    expect(planFolderRename(key, value, l)).toEqual(expected);
  });

  it.each([
    ["renamed", "doc.pdf", "report.pdf", [{ kind: "file", from: "doc.pdf", to: "report.pdf" }]],
    ["refused: ends in .md", "x.txt", "x.MD", null],
    ["refused: taken by a file", "doc.pdf", "x.txt", null],
    ["refused: taken by a note", "x.txt", "Other.md", null],
  ])("file: %s", (_, relPath, value, expected) => {
    expect(planFileRename(relPath, value, l)).toEqual(expected);
  });
});

describe("new folder names", () => {
  it.each([
    ["free", listing([]), "", "New Folder"],
    ["taken by a folder", listing([], [], ["New Folder"]), "", "New Folder 2"],
    [
      "taken by a note, a file and something under the name",
      listing(["X/New Folder.md", "X/New Folder 2/a.md"], ["X/New Folder 3"], ["X"]),
      "X",
      "X/New Folder 4",
    ],
  ])("%s", (_, l, parent, expected) => {
    expect(newFolderPath(parent, l)).toBe(expected);
  });
});

describe("absolute paths", () => {
  it.each([
    ["/home/u/ws/", "a/b.md", "/home/u/ws/a/b.md"],
    ["C:\\Users\\ws", "a/b.md", "C:\\Users\\ws\\a\\b.md"],
    ["C:/ws", "/a/b.md", "C:/ws/a/b.md"],
    ["\\\\server\\share", "x.md", "\\\\server\\share\\x.md"],
    ["browser", "x.md", null],
  ])("%s + %s", (root, rel, expected) => {
    expect(absolutePath(root, rel)).toBe(expected);
  });
});
