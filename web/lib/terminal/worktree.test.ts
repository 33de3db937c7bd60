import { describe, expect, it, vi } from "vitest";

import type { GitWorktree } from "@/lib/git";

import { registerTerminalGitSource, terminalWorktreeClient, type TerminalGitSource } from "./gitSource";
import {
  CANCELLED,
  buildWorktreeRequest,
  createRequestedWorktree,
  decideWorktree,
  defaultChoice,
  normaliseWorktreeName,
  worktreePrompt,
  worktreeTargets,
} from "./worktree";

const wt = (path: string, extra: Partial<GitWorktree> = {}): GitWorktree => ({
  path,
  branch: "",
  head: "h",
  isMain: false,
  isCurrent: false,
  locked: false,
  ...extra,
});
const NOW = new Date("2026-03-04T05:06:07.089Z");

describe("worktree names", () => {
  it.each([
    ["feature:new..lock", "feature-new-lock"],
    ["   ", ""],
    ["payment fix", "payment-fix"],
    ['--a~b^c?d*e[f]g\\h/i"j<k>l|m--', "a-b-c-d-e-f-g-h-i-j-k-l-m"],
    ["..hidden.", "hidden"],
    ["x.LOCK", "x-lock"],
    ["ｆｕｌｌ", "full"],
    ["tab\there\u007f", "tab-here"],
    ["결제-오류", "결제-오류"],
    ["a".repeat(63) + "-b", "a".repeat(63)],
  ])("%j → %j", (raw, want) => {
    expect(normaliseWorktreeName(raw)).toBe(want);
  });
});

describe("worktree request", () => {
  it("generates the name, path, branch and folders beside the repository", () => {
    const list = [wt("/src/repo", { isMain: true, branch: "main" }), wt("/src/repo-b", { isCurrent: true, branch: "b" })];
    const req = buildWorktreeRequest("/src/repo-b/web/app", 1, list, NOW);
    expect(req).toMatchObject({
      repoRoot: "/src/repo-b",
      name: "2-20260304-050607.089",
      worktreePath: "/src/repo-b-terminal-2-20260304-050607.089",
      worktreeCwd: "/src/repo-b-terminal-2-20260304-050607.089/web/app",
      branch: "terminal/2-20260304-050607.089",
      terminalCount: 1,
    });
    expect(req.worktrees.map((w) => [w.path, w.cwd, w.name])).toEqual([
      ["/src/repo-b", "/src/repo-b/web/app", "repo-b"],
      ["/src/repo", "/src/repo/web/app", "repo"],
    ]);
    expect(buildWorktreeRequest("/r", 4, [], NOW).name.startsWith("5-")).toBe(true);
    expect(defaultChoice(req)?.path).toBe("/src/repo-b");
  });

  it.each([
    ["C:\\w\\repo", "C:\\w\\repo-terminal-n"],
    ["repo", "repo-terminal-n"],
    ["/repo/", "/repo-terminal-n"],
  ])("places the worktree of %s at %s", (root, path) => {
    expect(worktreeTargets(root, root, "n").worktreePath).toBe(path);
  });
});

describe("worktree decision", () => {
  const client =
    (list: GitWorktree[], isRepo = true) =>
    () => ({ getInfo: async () => ({ isRepo }) as never, listWorktrees: async () => list });

  it.each([
    ["outside a repository", 3, [], false, false],
    ["the first terminal with one worktree", 0, [wt("/r", { isCurrent: true })], true, false],
    ["a second terminal", 1, [wt("/r", { isCurrent: true })], true, true],
    ["the first terminal with two worktrees", 0, [wt("/r", { isCurrent: true }), wt("/r2")], true, true],
  ])("%s: asks = %s", async (_, n, list, isRepo, asks) => {
    const ask = vi.fn(async () => "/chosen");
    const answer = await decideWorktree("/r", n as number, { client: client(list as GitWorktree[], isRepo as boolean), ask, now: () => NOW });
    expect(ask).toHaveBeenCalledTimes(asks ? 1 : 0);
    expect(answer).toBe(asks ? "/chosen" : "/r");
  });

  it("uses the folder as it is when git fails", async () => {
    const failing = () => ({ getInfo: async () => Promise.reject(new Error("no git")), listWorktrees: async () => [] });
    expect(await decideWorktree("/r", 5, { client: failing, ask: async () => "/x" })).toBe("/r");
  });

  it("reaches git through the registered source only: without one a new terminal starts in its folder", async () => {
    const ask = vi.fn(async () => "/chosen");
    const decide = () => decideWorktree("/r", 1, { client: terminalWorktreeClient, ask, now: () => NOW });
    expect(await decide()).toBe("/r");
    expect(ask).not.toHaveBeenCalled();
    const listed = [wt("/r", { isCurrent: true }), wt("/r2")];
    const worktreeClient = vi.fn(() => ({ ...client(listed)(), addWorktree: async () => ({ ok: true, output: "" }) }));
    const leave = registerTerminalGitSource({ worktreeClient } as unknown as TerminalGitSource);
    try {
      expect(await decide()).toBe("/chosen");
      expect(worktreeClient).toHaveBeenCalledWith("/r");
    } finally {
      leave();
    }
  });

  it("keeps one prompt open at a time", async () => {
    const req = buildWorktreeRequest("/r", 1, [], NOW);
    const first = worktreePrompt.ask(req);
    expect(await worktreePrompt.ask(req)).toBe(CANCELLED);
    worktreePrompt.current()!.answer("/r");
    expect(await first).toBe("/r");
    expect(worktreePrompt.current()).toBeNull();
  });

  it.each([
    [{ ok: true, output: "" }, { cwd: "/cwd" }],
    [{ ok: false, output: "  fatal: exists\n" }, { error: "fatal: exists" }],
    [{ ok: false, output: "" }, { error: "" }],
  ])("creating answers %o → %o", async (result, want) => {
    const addWorktree = vi.fn(async () => result);
    expect(await createRequestedWorktree({ addWorktree }, { worktreePath: "/p", branch: "terminal/x", worktreeCwd: "/cwd" })).toEqual(want);
    expect(addWorktree).toHaveBeenCalledWith("/p", "terminal/x", true);
  });
});
