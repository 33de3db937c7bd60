// Building, sorting and flattening the file tree.
import { describe, expect, it } from "vitest";

import type { FileEntry, NoteEntry } from "../api/types";
import { fileKindOf, mimeOf } from "@/lib/fileKinds";
import { buildTree, findNode, nodeRelPath, pinTest, sortTree, type TreeNode, type TreeSort, visibleRows } from "./tree";

const note = (relPath: string, modifiedMs = 1): NoteEntry => ({
  relPath,
  name: relPath.replace(/^.*\//, "").replace(/\.md$/, ""),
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

/** The tree as "name" (plain folder "name/"), children in brackets. */
function shape(nodes: readonly TreeNode[]): string {
  return nodes.map((n) => `${n.name}${n.entry == null && n.file == null ? "/" : ""}${n.children.length ? `[${shape(n.children)}]` : ""}`).join(" ");
}

const NAME: TreeSort = { folders: { key: "name", dir: "asc" }, files: { key: "name", dir: "asc" } };

describe("building the tree", () => {
  it.each([
    ["a folder note merges with its folder", [note("Projects/Projects.md"), note("Projects/Todo.md")], [], ["Projects"], "Projects[Todo]"],
    ["a note and its sub-page folder share the key", [note("Plan.md"), note("Plan/Step.md")], [], ["Plan"], "Plan[Step]"],
    ["missing ancestors are created", [note("a/b/c.md")], [], [], "a/[b/[c]]"],
    ["empty listed folders show", [], [], ["empty", "x/y"], "empty/ x/[y/]"],
    ["files keep their full name", [], [file("docs/report.pdf")], [], "docs/[report.pdf]"],
    ["a folder note's own sub-pages move up", [note("P/P.md"), note("P/P/deep.md")], [], ["P", "P/P"], "P[deep]"],
  ])("%s", (_, notes, files, folders, expected) => {
    expect(shape(sortTree(buildTree(notes, files, folders), NAME))).toBe(expected);
  });

  it("the folder note node opens the note inside the folder", () => {
    const [node] = buildTree([note("Projects/Projects.md")], [], ["Projects"]);
    expect(node.key).toBe("Projects");
    expect(nodeRelPath(node)).toBe("Projects/Projects.md");
    expect(findNode([node], "Projects/Projects.md")).toBe(node);
    expect(findNode([node], "Projects", true)).toBe(node);
  });
});

describe("sorting", () => {
  const tree = () =>
    buildTree(
      [note("b.md", 5), note("a10.md", 1), note("a9.md", 3), note("Old/x.md", 1), note("New/y.md", 9)],
      [file("c.txt", 4)],
      ["Old", "New", "Zed"],
    );
  it.each<[string, TreeSort, string]>([
    ["name, numeric collation, folders first", NAME, "New/[y] Old/[x] Zed/ a9 a10 b c.txt"],
    ["name descending", { folders: { key: "name", dir: "desc" }, files: { key: "name", dir: "desc" } }, "Zed/ Old/[x] New/[y] c.txt b a10 a9"],
    [
      "a folder sorts by its newest descendant",
      { folders: { key: "date", dir: "desc" }, files: { key: "date", dir: "asc" } },
      "New/[y] Old/[x] Zed/ a10 a9 c.txt b",
    ],
    ["date ties break by name ascending", { folders: { key: "date", dir: "asc" }, files: NAME.files }, "Zed/ Old/[x] New/[y] a9 a10 b c.txt"],
  ])("%s", (_, sort, expected) => {
    expect(shape(sortTree(tree(), sort))).toBe(expected);
  });

  it("pinned folders come before pinned notes, which come before unpinned folders", () => {
    const nodes = buildTree([note("z.md"), note("y.md")], [], ["A", "B"]);
    const pins = [
      { root: "/ws", relPath: "z.md" },
      { root: "/ws/", relPath: "B/" },
    ];
    expect(shape(sortTree(nodes, NAME, pinTest("/ws", pins)))).toBe("B/ z A/ y");
  });
});

describe("visible rows", () => {
  const nodes = sortTree(buildTree([note("a.md"), note("F/in.md"), note("F/G/deep.md"), note("z.md")], [], ["F", "F/G"]), NAME);
  it.each([
    ["collapsed folders hide their rows", [], ["F", "a", "z"]],
    ["expanded folders show their children", ["F"], ["F", "G", "in", "a", "z"]],
    ["a collapsed parent hides an expanded child", ["F/G"], ["F", "a", "z"]],
    ["nested expansion", ["F", "F/G"], ["F", "G", "deep", "in", "a", "z"]],
  ])("%s", (_, expanded, names) => {
    expect(visibleRows(nodes, new Set(expanded)).map((r) => r.node.name)).toEqual(names);
  });
});
