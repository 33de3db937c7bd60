import { describe, expect, it } from "vitest";

import {
  badgeOf,
  canCommit,
  changedCount,
  changePaths,
  conflictLetters,
  isSubmodule,
  searchCommits,
  splitPath,
  suggestWorktreePath,
  treeIndent,
  treeRows,
  treeRowsView,
} from "./files";
import type { GitCommit, GitFileStatus } from "./types";

const f = (path: string): GitFileStatus => ({ path, origPath: "", index: "M", worktree: " " });
const shape = (paths: string[], collapsed?: Set<string>) =>
  treeRows(paths.map(f), collapsed).map((r) => `${"  ".repeat(r.level)}${r.kind === "folder" ? `${r.name}/` : r.name}`);

describe("the file tree", () => {
  it("merges a chain of single folders into one row", () => {
    expect(shape(["docs/a/b/readme.md"])).toEqual(["docs/a/b/", "  readme.md"]);
  });

  it("puts folders by name before files by path, stopping a chain where a folder holds files or splits", () => {
    expect(shape(["z.md", "src/lib/x.ts", "src/lib/deep/one/y.ts", "src/app/main.ts", "a.md", "Src/b.ts"])).toEqual([
      "src/",
      "  app/",
      "    main.ts",
      "  lib/",
      "    deep/one/",
      "      y.ts",
      "    x.ts",
      "Src/",
      "  b.ts",
      "a.md",
      "z.md",
    ]);
  });

  it("hides a collapsed folder's contents and indents by level", () => {
    expect(shape(["src/lib/x.ts", "src/app/main.ts"], new Set(["src/lib"]))).toEqual(["src/", "  app/", "    main.ts", "  lib/"]);
    expect([0, 1, 2].map(treeIndent)).toEqual([6, 19, 32]);
  });
});

describe("the panel's rules", () => {
  it.each([
    ["feature/login page", "/src/app", "/src/app-feature-login-page"],
    ["  fix  ", "/src/app/", "/src/app-fix"],
    ["///", "/src/app", "/src/app-worktree"],
    ["x", "app", "app-x"],
  ])("suggests a worktree for %j beside %s at %s", (branch, root, path) => {
    expect(suggestWorktreePath([], root, branch)).toBe(path);
  });

  it("suggests beside the main worktree, else the first listed", () => {
    const list = [
      { path: "/w/feature", isMain: false },
      { path: "/w/main", isMain: true },
    ];
    expect(suggestWorktreePath(list, "/w/feature", "b")).toBe("/w/main-b");
    expect(suggestWorktreePath([list[0]], "/elsewhere", "b")).toBe("/w/feature-b");
  });

  it.each([
    ["message and staged files", "fix", 2, false, false, true],
    ["a blank message", "  ", 2, false, false, false],
    ["nothing staged", "fix", 0, false, false, false],
    ["nothing staged but amend", "fix", 0, true, false, true],
    ["a commit running", "fix", 2, false, true, false],
  ])("commit with %s: %s", (_case, message, staged, amend, running, enabled) => {
    expect(canCommit(message, staged, amend, running)).toBe(enabled);
  });

  it("makes the same rows when asked for them out of order, folders' files sorted only then", () => {
    const paths = ["z.md", "src/lib/x.ts", "src/lib/deep/one/y.ts", "src/lib/a.ts", "src/app/main.ts", "a.md", "Src/b.ts", "web/new folder/", "src/lib/b.ts"];
    for (const collapsed of [new Set<string>(), new Set(["src/lib"]), new Set(["src", "Src"])]) {
      const whole = treeRows(paths.map(f), collapsed);
      const view = treeRowsView(paths.map(f), collapsed);
      expect(view.length).toBe(whole.length);
      expect(whole.map((_, i) => whole.length - 1 - i).map((i) => view.row(i)).reverse()).toEqual(whole);
    }
  });

  it("counts distinct paths and names the badges", () => {
    expect(changedCount({ staged: [f("a"), f("b")], unstaged: [f("a"), f("c")], conflicted: [f("d")] })).toBe(4);
    // more paths besides the longest list than are compared one by one
    const many = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => f(`p${from + i}`));
    expect(changedCount({ staged: many(0, 12), unstaged: many(7, 40), conflicted: [f("p3"), f("x")] })).toBe(41);
    expect(["A", "D", "R", "C", "U", "?", "M", "T"].map(badgeOf)).toEqual([
      "added",
      "deleted",
      "renamed",
      "renamed",
      "conflict",
      "untracked",
      "modified",
      "modified",
    ]);
  });

  it("searches commits by subject, author, short hash and ref", () => {
    const c = (short: string, subject: string, author: string, refs: string[] = []): GitCommit => ({
      hash: short.repeat(5),
      short,
      parents: [],
      refs,
      author,
      date: "",
      subject,
    });
    const commits = [c("abc1234", "Fix Login", "Ann"), c("def5678", "Docs", "Bob", ["origin/Release"]), c("9990000", "x", "Cy")];
    const found = (q: string) => searchCommits(commits, q).map((x) => x.short);
    expect(found("  ")).toHaveLength(3);
    expect(found("login")).toEqual(["abc1234"]);
    expect(found("BOB")).toEqual(["def5678"]);
    expect(found("release")).toEqual(["def5678"]);
    expect(found("999")).toEqual(["9990000"]);
  });
});

describe("entries git lists beside plain files", () => {
  it("names an untracked folder by itself, in a list and in the tree", () => {
    expect(splitPath("web/new folder/")).toEqual({ dir: "web/", name: "new folder/" });
    expect(splitPath("top/")).toEqual({ dir: "", name: "top/" });
    const rows = treeRows([{ path: "web/new folder/" }, { path: "web/a.md" }]);
    expect(rows.map((r) => [r.kind, r.name, r.level])).toEqual([
      ["folder", "web", 0],
      ["file", "a.md", 1],
      ["file", "new folder/", 1],
    ]);
  });

  it("reads a conflict's two letters as a conflict and hands a rename's two paths on", () => {
    expect(["UU", "AA", "DU", "UD"].map(badgeOf)).toEqual(["conflict", "conflict", "conflict", "conflict"]);
    expect(conflictLetters({ index: "D", worktree: "U" })).toBe("DU");
    expect(changePaths({ path: "new.md", origPath: "old.md" })).toEqual(["new.md", "old.md"]);
    expect(changePaths({ path: "a.md", origPath: "" })).toEqual(["a.md"]);
    expect(isSubmodule({ submodule: "SC.." })).toBe(true);
    expect(isSubmodule({ submodule: "N..." })).toBe(false);
  });
});
