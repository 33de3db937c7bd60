import { describe, expect, it } from "vitest";

import { classifyLine, classifyLines, diffLines, splitRows, unifiedRows } from "./diff";

describe("the line classifier", () => {
  it.each([
    ["diff --git a/x b/x", "meta"],
    ["index 1234..5678 100644", "meta"],
    ["--- a/x", "meta"],
    ["+++ b/x", "meta"],
    ["new file mode 100644", "meta"],
    ["similarity index 90%", "meta"],
    ["rename to y", "meta"],
    ["Binary files a/x and b/x differ", "meta"],
    ["@@ -1,2 +1,3 @@ heading", "hunk"],
    ["+added", "add"],
    ["-removed", "del"],
    [" context", "ctx"],
    ["", "ctx"],
  ])("reads %j on its own as %s", (line, kind) => {
    expect(classifyLine(line)).toBe(kind);
  });

  it("reads a deleted or added rule inside a hunk as a change, the next file's header as meta", () => {
    const diff = [
      "diff --git a/note.md b/note.md",
      "--- a/note.md",
      "+++ b/note.md",
      "@@ -1,4 +1,3 @@",
      "----",
      " title: x",
      "----",
      "+++++",
      " body",
      "diff --git a/b.md b/b.md",
      "--- a/b.md",
      "+++ b/b.md",
      "@@ -1 +1 @@",
      "-old",
      "\\ No newline at end of file",
      "+new",
    ];
    expect(classifyLines(diff)).toEqual([
      "meta",
      "meta",
      "meta",
      "hunk",
      "del",
      "ctx",
      "del",
      "add",
      "ctx",
      "meta",
      "meta",
      "meta",
      "hunk",
      "del",
      "ctx",
      "add",
    ]);
  });
});

describe("the renderers", () => {
  it("drop one final line break and show an empty line as a space", () => {
    expect(diffLines("a\n\nb\n")).toEqual(["a", "", "b"]);
    expect(unifiedRows("@@ -1,2 +1,2 @@\n \n-x\n+y\n").map((r) => [r.kind, r.text])).toEqual([
      ["hunk", "@@ -1,2 +1,2 @@"],
      ["ctx", " "],
      ["del", "-x"],
      ["add", "+y"],
    ]);
  });

  const cells = (diff: string) =>
    splitRows(diff).map((r) =>
      r.separator
        ? r.kind
        : [r.left && `${r.left.number}${r.left.kind[0]}:${r.left.text}`, r.right && `${r.right.number}${r.right.kind[0]}:${r.right.text}`],
    );

  it("pairs two deletions with three additions from the hunk's start", () => {
    expect(cells("@@ -10,3 +10,4 @@\n-a\n-b\n+A\n+B\n+C\n same\n")).toEqual([
      "hunk",
      ["10d:a", "10a:A"],
      ["11d:b", "11a:B"],
      [null, "12a:C"],
      ["12c:same", "13c:same"],
    ]);
  });

  it("numbers the lines after a deleted front-matter fence correctly", () => {
    const diff = "diff --git a/n.md b/n.md\n--- a/n.md\n+++ b/n.md\n@@ -1,3 +1,1 @@\n----\n-title: x\n body\n";
    expect(cells(diff)).toEqual(["meta", "meta", "meta", "hunk", ["1d:---", null], ["2d:title: x", null], ["3c:body", "1c:body"]]);
  });

  it("skips the missing-newline marker and keeps the numbers of a head it cannot read", () => {
    expect(cells("@@ -5 +5 @@\n-x\n\\ No newline at end of file\n+y\n@@ bad @@\n z\n")).toEqual(["hunk", ["5d:x", "5a:y"], "hunk", ["6c:z", "6c:z"]]);
  });
});
