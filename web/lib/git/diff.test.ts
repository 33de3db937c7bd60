import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

import { DiffLines, SplitDiffRows, classifyLine, classifyLines, diffLines, parseHunkHead, splitRows, unifiedRow, unifiedRows } from "./diff";

const cells = (diff: string) =>
  splitRows(diff).map((r) =>
    r.separator
      ? r.kind
      : [r.left && `${r.left.number}${r.left.kind[0]}:${r.left.text}`, r.right && `${r.right.number}${r.right.kind[0]}:${r.right.text}`],
  );

describe("the line classifier", () => {
  it.each([
    ["diff --git a/x b/x", "meta"],
    ["diff --cc x", "meta"],
    ["* Unmerged path x", "meta"],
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

describe("a diff read as far as the view goes", () => {
  const combined = "diff --cc both.md\n--- a/both.md\n+++ b/both.md\n@@@ -1,3 -1,3 +1,7 @@@\n  one\n++<<<<<<< HEAD\n +ours\n++=======\n+ theirs\n++>>>>>>> theirs\n  three\n";
  const rules = "diff --git a/n.md b/n.md\n--- a/n.md\n+++ b/n.md\n@@ -1,4 +1,3 @@\n----\n title: x\n----\n+++++\n body\ndiff --git a/b.md b/b.md\n@@ -1 +1 @@\n-old\n\\ No newline at end of file\n+new\n";
  it.each([
    ["rules and a second file", rules],
    ["pairs", "@@ -10,3 +10,4 @@\n-a\n-b\n+A\n+B\n+C\n same\n"],
    ["a head it cannot read", "@@ -5 +5 @@\n-x\n\\ No newline at end of file\n+y\n@@ bad @@\n z\n"],
    ["the combined form", combined],
    ["no final line break", "@@ -1,2 +1,2 @@\n \n-x\n+y"],
  ])("%s: line by line, the same rows and number width as read whole", (_, diff) => {
    const lines = new DiffLines(diff);
    const split = new SplitDiffRows(new DiffLines(diff));
    const unified = [];
    for (let i = 0; !lines.done || i < lines.length; i++) {
      lines.readTo(i + 1);
      unified.push(unifiedRow(lines, i));
      lines.layoutCount();
    }
    while (!split.done) {
      split.layoutCount();
      split.readOn(1);
    }
    expect(unified).toEqual(unifiedRows(diff));
    expect(lines.layoutCount()).toBe(unified.length);
    const whole = splitRows(diff);
    expect(Array.from({ length: split.length }, (_, i) => split.row(i))).toEqual(whole);
    const most = Math.max(1, ...whole.flatMap((r) => (r.separator ? [] : [r.left?.number ?? 0, r.right?.number ?? 0])));
    expect(split.digits()).toBe(String(most).length);
  });

  it("reads only the lines of the first screen, pairing a long run's first rows before its end", () => {
    const n = 5000;
    const run = (sign: string) => Array.from({ length: n }, (_, i) => `${sign}line ${i}`).join("\n");
    const diff = `@@ -1,${n} +1,${n} @@\n${run("-")}\n${run("+")}\n`;
    const lines = new DiffLines(diff);
    lines.readTo(50);
    expect([lines.length, lines.done]).toEqual([50, false]);
    expect(lines.layoutCount()).toBeGreaterThan(50);
    const split = new SplitDiffRows(new DiffLines(diff));
    split.readTo(40);
    expect(split.length).toBe(40);
    expect(split.lines.length).toBe(n + 40);
    expect(split.row(39)).toEqual({ separator: false, left: { kind: "del", number: 39, text: "line 38" }, right: { kind: "add", number: 39, text: "line 38" } });
    // the width the heads promise, before the rows that have it are made
    expect(split.digits()).toBe(4);
    expect(split.readAll().digits()).toBe(4);
    expect(split.length).toBe(n + 1);
  });
});

describe("conflicted files in git's combined form", () => {
  // A real merge that stops at its conflicts: one file changed on both sides (UU), one added on
  // both (AA), one deleted here and changed there (DU).
  const conflicted = () => {
    const dir = mkdtempSync(join(tmpdir(), "orvane-conflict-"));
    const git = (...args: string[]) =>
      execFileSync("git", ["-C", dir, "-c", "user.name=Ada", "-c", "user.email=ada@example.org", ...args], {
        encoding: "utf8",
        env: { ...process.env, GIT_CONFIG_GLOBAL: "/dev/null", GIT_CONFIG_NOSYSTEM: "1", LC_ALL: "C" },
      });
    const write = (name: string, text: string) => writeFileSync(join(dir, name), text);
    git("init", "-q", "-b", "main");
    write("both.md", "one\ntwo\nthree\n");
    write("gone.md", "base\n");
    git("add", ".");
    git("commit", "-qm", "base");
    git("switch", "-q", "-c", "theirs");
    write("both.md", "one\ntheirs\nthree\n");
    write("gone.md", "changed there\n");
    write("added.md", "theirs\n");
    git("add", ".");
    git("commit", "-qm", "theirs");
    git("switch", "-q", "main");
    write("both.md", "one\nours\nthree\n");
    write("added.md", "ours\n");
    git("rm", "-q", "gone.md");
    git("add", ".");
    git("commit", "-qm", "ours");
    try {
      git("merge", "-q", "theirs");
    } catch {
      // the merge stops at its conflicts
    }
    const diff = (path: string) => git("diff", "--no-color", "--", path);
    return { dir, diff, status: git("status", "--porcelain=v2", "-z") };
  };

  it("reads each side's markers, shows both sides' changes and numbers from the hunk head", () => {
    const repo = conflicted();
    try {
      expect(repo.status.split("\0").filter((r) => r.startsWith("u ")).map((r) => r.slice(2, 4)).sort()).toEqual(["AA", "DU", "UU"]);
      const both = repo.diff("both.md");
      expect(both).toContain("diff --cc both.md");
      expect(unifiedRows(both).map((r) => [r.kind, r.text])).toEqual([
        ["meta", "diff --cc both.md"],
        ["meta", expect.stringMatching(/^index /)],
        ["meta", "--- a/both.md"],
        ["meta", "+++ b/both.md"],
        ["hunk", "@@@ -1,3 -1,3 +1,7 @@@"],
        ["ctx", "  one"],
        ["add", "++<<<<<<< HEAD"],
        ["add", " +ours"],
        ["add", "++======="],
        ["add", "+ theirs"],
        ["add", "++>>>>>>> theirs"],
        ["ctx", "  three"],
      ]);
      expect(cells(both)).toEqual([
        "meta",
        "meta",
        "meta",
        "meta",
        "hunk",
        ["1c:one", "1c:one"],
        [null, "2a:<<<<<<< HEAD"],
        [null, "3a:ours"],
        [null, "4a:======="],
        [null, "5a:theirs"],
        [null, "6a:>>>>>>> theirs"],
        ["3c:three", "7c:three"],
      ]);
      const added = repo.diff("added.md");
      expect(classifyLines(diffLines(added)).filter((k) => k === "add")).toHaveLength(5);
      // A file deleted on one side has no combined hunk: git names it, and the view shows that line.
      expect(unifiedRows(repo.diff("gone.md"))).toEqual([{ kind: "meta", text: "* Unmerged path gone.md" }]);
    } finally {
      rmSync(repo.dir, { recursive: true, force: true });
    }
  }, 60_000);

  it("reads a combined head with its ranges and rejects one that does not add up", () => {
    expect(parseHunkHead("@@@ -1,3 -2 +1,7 @@@ fn")).toEqual({ old: [{ start: 1, count: 3 }, { start: 2, count: 1 }], new: { start: 1, count: 7 } });
    expect(parseHunkHead("@@ -4,0 +5,2 @@")).toEqual({ old: [{ start: 4, count: 0 }], new: { start: 5, count: 2 } });
    expect(parseHunkHead("@@@ -1,3 +1,7 @@@")).toBeNull();
  });
});
