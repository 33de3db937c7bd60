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

  it("lists each folder only as its rows are reached, the same rows as listing all at once", () => {
    // a reference tree: every folder grouped up front
    type Node = { dirs: Map<string, Node>; files: string[] };
    const reference = (paths: string[], collapsed: Set<string>) => {
      const top: Node = { dirs: new Map(), files: [] };
      for (const p of paths) {
        const parts = p.replace(/\/$/, "").split("/");
        let at = top;
        for (const part of parts.slice(0, -1)) at = at.dirs.get(part) ?? (at.dirs.set(part, { dirs: new Map(), files: [] }), at.dirs.get(part)!);
        at.files.push(p);
      }
      const out: string[] = [];
      const walk = (node: Node, key: string, level: number) => {
        const subs = [...node.dirs].map(([name, sub]) => {
          while (sub.files.length === 0 && sub.dirs.size === 1) {
            const [[n, only]] = [...sub.dirs];
            name = `${name}/${n}`;
            sub = only;
          }
          return { name, sub };
        });
        subs.sort((a, b) => new Intl.Collator().compare(a.name, b.name));
        for (const { name, sub } of subs) {
          out.push(`${level} ${name}/`);
          if (!collapsed.has(key + name)) walk(sub, `${key}${name}/`, level + 1);
        }
        for (const p of [...node.files].sort()) out.push(`${level} ${splitPath(p).name}`);
      };
      walk(top, "", 0);
      return out;
    };
    let seed = 7;
    const rand = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) % n);
    for (let round = 0; round < 20; round++) {
      const paths = new Set<string>();
      for (let i = 0; i < 60; i++) {
        const depth = rand(4);
        const dirs = Array.from({ length: depth }, () => ["a", "b", "B", "src", "한글"][rand(5)]);
        paths.add([...dirs, rand(6) === 0 ? `new${rand(3)}/` : `f${rand(9)}.md`].join("/"));
      }
      const list = [...paths].filter((p) => ![...paths].some((q) => q !== p && q.endsWith("/") && p.startsWith(q)));
      const collapsed = new Set(round % 3 === 0 ? ["a", "src/b", "B"] : []);
      const view = treeRowsView(list.map(f), collapsed);
      // the first rows leave the rest counted as files
      expect(view.soFar).toBeLessThanOrEqual(view.length);
      const rows = Array.from({ length: view.length }, (_, i) => view.row(i)).map((r) => `${r.level} ${r.kind === "folder" ? `${r.name}/` : r.name}`);
      expect(rows).toEqual(reference(list, collapsed));
      expect(view.soFar).toBe(view.length);
      expect(view.row(view.length)).toBeUndefined();
    }
    // folders below the first rows are not listed yet: their subfolders' rows are not counted
    const nested = treeRowsView(Array.from({ length: 40 }, (_, i) => f(`p${i >> 2}/q${i & 1}/f${i}.md`)));
    expect(nested.row(0)).toMatchObject({ kind: "folder", name: "p0" });
    expect(nested.soFar).toBe(10 + 40);
    expect(nested.length).toBe(10 + 20 + 40);
  });

  it("counts distinct paths and names the badges", () => {
    expect(changedCount({ staged: [f("a"), f("b")], unstaged: [f("a"), f("c")], conflicted: [f("d")] })).toBe(4);
    // more paths besides the longest list than are compared one by one
    const many = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => f(`p${from + i}`));
    expect(changedCount({ staged: many(0, 12), unstaged: many(7, 40), conflicted: [f("p3"), f("x")] })).toBe(41);
    // the back end's own count stands
    expect(changedCount({ staged: many(0, 12), unstaged: many(7, 40), conflicted: [], changedCount: 40 })).toBe(40);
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
