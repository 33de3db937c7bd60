import { describe, expect, it, vi } from "vitest";

import type { GitClient } from "./client";
import { cleanupTaskWorktree, findPrForBranch, prepareTaskWorktree, TASK_MESSAGES, taskBranch, taskWorktreePath } from "./tasks";
import type { GitInfo, GitWorktree, PullRequest } from "./types";

const info = (patch: Partial<GitInfo> = {}): GitInfo => ({
  isRepo: true,
  branch: "main",
  dirty: false,
  changedCount: 0,
  ahead: 0,
  behind: 0,
  remote: "",
  ...patch,
});
const wt = (path: string, branch: string, patch: Partial<GitWorktree> = {}): GitWorktree => ({
  path,
  branch,
  head: "abc",
  isMain: false,
  isCurrent: false,
  locked: false,
  ...patch,
});

function fakeClient(state: {
  info?: GitInfo;
  worktrees?: GitWorktree[];
  add?: { ok: boolean; output: string };
  remove?: { ok: boolean; output: string };
}) {
  const client = {
    getInfo: vi.fn(async () => state.info ?? info()),
    listWorktrees: vi.fn(async () => state.worktrees ?? []),
    addWorktree: vi.fn(async () => state.add ?? { ok: true, output: "" }),
    removeWorktree: vi.fn(async () => state.remove ?? { ok: true, output: "" }),
  };
  return client as typeof client & GitClient;
}

describe("code-task names and paths", () => {
  it.each([
    ["Fix login (2nd try)!", "A1B2-C3D4-E5F6", "feat/fix-login-2nd-try-a1b2c3d4e5"],
    ["로그인 고치기", "t-1", "feat/code-task-t1"],
    ["Ｆｕｌｌ　ｗｉｄｔｈ", "---", "feat/full-width-task"],
    ["a".repeat(40), "x", `feat/${"a".repeat(32)}-x`],
  ])("%s with the id %s is on %s", (title, id, branch) => {
    expect(taskBranch({ id, title })).toBe(branch);
  });

  it.each([
    ["/work/app", "/work/.app-orvane-a1b2c3d4e5"],
    ["/work/app//", "/work/.app-orvane-a1b2c3d4e5"],
    ["/work/my app", "/work/.my-app-orvane-a1b2c3d4e5"],
    ["C:\\src\\app", "C:\\src\\.app-orvane-a1b2c3d4e5"],
    ["app", "./.app-orvane-a1b2c3d4e5"],
  ])("the worktree of %s is %s", (repo, path) => {
    expect(taskWorktreePath(repo, "A1B2-C3D4-E5F6")).toBe(path);
  });
});

describe("preparing a task's worktree", () => {
  const task = { id: "A1B2-C3D4-E5F6", title: "Fix login (2nd try)!" };
  const branch = "feat/fix-login-2nd-try-a1b2c3d4e5";
  const path = "/work/.app-orvane-a1b2c3d4e5";

  it("adds a new worktree on a new branch", async () => {
    const client = fakeClient({ worktrees: [wt("/work/app", "main", { isMain: true })] });
    await expect(prepareTaskWorktree("/work/app", task, null, client)).resolves.toEqual({
      repoRoot: "/work/app",
      worktreePath: path,
      branch,
      reused: false,
    });
    expect(client.addWorktree).toHaveBeenCalledWith(path, branch, true);
  });

  it.each([
    ["not a repository", { info: info({ isRepo: false }) }, TASK_MESSAGES.notRepo],
    ["uncommitted changes", { info: info({ dirty: true }) }, TASK_MESSAGES.dirty],
  ])("stops on %s before any worktree command", async (_case, state, message) => {
    const client = fakeClient(state);
    await expect(prepareTaskWorktree("/work/app", task, null, client)).rejects.toThrow(message);
    expect(client.listWorktrees).not.toHaveBeenCalled();
    expect(client.addWorktree).not.toHaveBeenCalled();
  });

  it.each([
    ["its own worktree at the path", [wt(path, branch)], { worktreePath: path, reused: true }],
    ["its branch in another worktree", [wt("/elsewhere", branch)], { worktreePath: "/elsewhere", reused: true }],
  ])("reuses %s", async (_case, worktrees, expected) => {
    const client = fakeClient({ worktrees });
    await expect(prepareTaskWorktree("/work/app", task, null, client)).resolves.toMatchObject({ branch, ...expected });
    expect(client.addWorktree).not.toHaveBeenCalled();
  });

  it.each([
    ["the path on another branch", [wt(path, "other")], TASK_MESSAGES.pathTaken],
    ["the path as the main worktree", [wt(path, branch, { isMain: true })], TASK_MESSAGES.pathTaken],
    ["the branch in the main worktree", [wt("/work/app", branch, { isMain: true })], TASK_MESSAGES.branchOnMain],
  ])("refuses %s", async (_case, worktrees, message) => {
    await expect(prepareTaskWorktree("/work/app", task, null, fakeClient({ worktrees }))).rejects.toThrow(message);
  });

  it("keeps an earlier execution's branch and path, and reports git's refusal", async () => {
    const client = fakeClient({ add: { ok: false, output: "fatal: invalid reference" } });
    const execution = { phase: "running" as const, repoRoot: "/work/app", branch: "feat/mine", worktreePath: "/tmp/wt", updatedAt: 0 };
    await expect(prepareTaskWorktree("/work/app", task, execution, client)).rejects.toThrow("fatal: invalid reference");
    expect(client.addWorktree).toHaveBeenCalledWith("/tmp/wt", "feat/mine", true);
    await expect(prepareTaskWorktree("/work/app", task, null, fakeClient({ add: { ok: false, output: "" } }))).rejects.toThrow(
      TASK_MESSAGES.addFailed,
    );
  });
});

describe("cleaning up a task's worktree", () => {
  const execution = { repoRoot: "/work/app", worktreePath: "/work/.app-orvane-x" };

  it("removes a clean worktree without force", async () => {
    const client = fakeClient({ worktrees: [wt("/work/.app-orvane-x", "feat/x")] });
    const worktreeClient = fakeClient({});
    await cleanupTaskWorktree(execution, client, worktreeClient);
    expect(worktreeClient.getInfo).toHaveBeenCalled();
    expect(client.removeWorktree).toHaveBeenCalledWith("/work/.app-orvane-x", false);
  });

  it("does nothing for a path that is no longer a worktree", async () => {
    const client = fakeClient({ worktrees: [] });
    await expect(cleanupTaskWorktree(execution, client, fakeClient({}))).resolves.toBeUndefined();
    expect(client.removeWorktree).not.toHaveBeenCalled();
  });

  it.each([
    ["no path", { repoRoot: "/work/app" }, {}, {}, TASK_MESSAGES.noPath],
    ["the current worktree", execution, { worktrees: [wt("/work/.app-orvane-x", "x", { isCurrent: true })] }, {}, TASK_MESSAGES.mainOrCurrent],
    ["uncommitted work", execution, { worktrees: [wt("/work/.app-orvane-x", "x")] }, { info: info({ dirty: true }) }, TASK_MESSAGES.worktreeDirty],
    [
      "a failed removal",
      execution,
      { worktrees: [wt("/work/.app-orvane-x", "x")], remove: { ok: false, output: "" } },
      {},
      TASK_MESSAGES.removeFailed,
    ],
  ])("refuses %s", async (_case, exec, state, worktreeState, message) => {
    await expect(cleanupTaskWorktree(exec, fakeClient(state), fakeClient(worktreeState))).rejects.toThrow(message);
  });
});

it("finds the request of a branch by its exact head", () => {
  const pr = (number: number, headBranch: string) => ({ number, headBranch }) as PullRequest;
  expect(findPrForBranch([pr(1, "feat/a-1"), pr(2, "feat/a"), pr(3, "feat/a")], "feat/a")?.number).toBe(2);
  expect(findPrForBranch([pr(1, "Feat/a")], "feat/a")).toBeUndefined();
});
