import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BRIDGE_KEY, saveBridgeConnection, setSecretKeySource } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { gitClientFor, isGitAvailable, type GitClient } from "./client";

const ROOT = "/work/repo";
const BRIDGE = "http://127.0.0.1:4319";
const key = crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
const UNAVAILABLE = "git is not available in this environment";

type Call = (c: GitClient) => Promise<unknown>;

// operation, desktop command with its arguments, bridge method, path, and query or body
const ROUTES: Array<[string, Call, string, object, "GET" | "POST", string, Record<string, unknown>]> = [
  ["getInfo", (c) => c.getInfo(), "git_info", {}, "GET", "/api/git/info", {}],
  ["getPrState", (c) => c.getPrState(42), "git_pr_state", { number: 42 }, "GET", "/api/git/pr-state", { number: "42" }],
  ["getPrDetail", (c) => c.getPrDetail(7), "git_pr_detail", { number: 7 }, "GET", "/api/git/pr-detail", { number: "7" }],
  ["searchPrs", (c) => c.searchPrs("fix"), "git_pr_search", { query: "fix" }, "GET", "/api/git/pr-search", { query: "fix" }],
  [
    "getDiff staged",
    (c) => c.getDiff("a b.md", true),
    "git_diff_file",
    { path: "a b.md", staged: true },
    "GET",
    "/api/git/diff",
    { path: "a b.md", staged: "1" },
  ],
  [
    "getDiff unstaged",
    (c) => c.getDiff("a.md", false),
    "git_diff_file",
    { path: "a.md", staged: false },
    "GET",
    "/api/git/diff",
    { path: "a.md", staged: "0" },
  ],
  [
    "getDiff of a rename",
    (c) => c.getDiff("new.md", true, "old.md"),
    "git_diff_file",
    { path: "new.md", staged: true, origPath: "old.md" },
    "GET",
    "/api/git/diff",
    { path: "new.md", staged: "1", origPath: "old.md" },
  ],
  ["getGraph at a start", (c) => c.getGraph("v1.0"), "git_graph", { start: "v1.0" }, "GET", "/api/git/graph", { start: "v1.0" }],
  ["getStatus of a folder", (c) => c.getStatus("new/"), "git_status", { folder: "new/" }, "GET", "/api/git/status", { folder: "new/" }],
  ["listWorktrees", (c) => c.listWorktrees(), "git_worktree_list", {}, "GET", "/api/git/worktrees", {}],
  ["stashPop", (c) => c.stashPop("stash@{1}"), "git_stash_pop", { stashRef: "stash@{1}" }, "POST", "/api/git/stash-pop", { ref: "stash@{1}" }],
  ["stage", (c) => c.stage(["a", "b"]), "git_stage", { paths: ["a", "b"] }, "POST", "/api/git/stage", { paths: ["a", "b"] }],
  ["commit", (c) => c.commit("msg", true), "git_commit", { message: "msg", amend: true }, "POST", "/api/git/commit", { message: "msg", amend: true }],
  ["createBranch", (c) => c.createBranch("x"), "git_create_branch", { name: "x" }, "POST", "/api/git/branch", { name: "x" }],
  [
    "addWorktree",
    (c) => c.addWorktree("/w", "b", true),
    "git_worktree_add",
    { path: "/w", branch: "b", createBranch: true },
    "POST",
    "/api/git/worktree-add",
    { path: "/w", branch: "b", createBranch: true },
  ],
  ["push", (c) => c.push(), "git_push", {}, "POST", "/api/git/push", {}],
  ["createPr", (c) => c.createPr("t", "b"), "git_create_pr", { title: "t", body: "b" }, "POST", "/api/git/pr", { title: "t", body: "b" }],
];

beforeEach(() => {
  localStorage.clear();
  setSecretKeySource(() => key);
});
afterEach(() => {
  vi.unstubAllGlobals();
  setSecretKeySource(null);
});

describe("the git client on the desktop", () => {
  it.each(ROUTES)("%s calls its command with the root", async (_name, run, cmd, args) => {
    const shell = installFakeShell(async () => ({ ok: true, output: "" }));
    try {
      await run(gitClientFor(ROOT));
      expect(shell.calls).toEqual([{ cmd, args: { root: ROOT, ...args } }]);
    } finally {
      shell.uninstall();
    }
  });

  it("passes the back end's message through", async () => {
    const shell = installFakeShell(async () => Promise.reject("gh failed: not logged in"));
    try {
      await expect(gitClientFor(ROOT).getPrDetail(1)).rejects.toBe("gh failed: not logged in");
    } finally {
      shell.uninstall();
    }
  });
});

describe("the git client over the bridge", () => {
  const fetchWith = (status: number, body: string | null) => {
    const fn = vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status }));
    vi.stubGlobal("fetch", fn);
    return fn;
  };

  beforeEach(async () => {
    await saveBridgeConnection({ url: BRIDGE, token: "tok" });
  });

  it.each(ROUTES)("%s sends its request with the bearer token", async (_name, run, _cmd, _args, method, path, values) => {
    const fetch = fetchWith(200, JSON.stringify({ ok: true, output: "" }));
    await run(gitClientFor(ROOT));
    const [url, init] = fetch.mock.calls[0];
    const u = new URL(url);
    expect(u.origin + u.pathname).toBe(BRIDGE + path);
    expect(init?.method).toBe(method);
    expect((init?.headers as Record<string, string>).Authorization).toBe("Bearer tok");
    if (method === "GET") {
      expect(Object.fromEntries(u.searchParams)).toEqual({ root: ROOT, ...values });
      expect(init?.body).toBeUndefined();
    } else {
      expect((init?.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
      expect(JSON.parse(String(init?.body))).toEqual({ root: ROOT, ...values });
      expect(u.search).toBe("");
    }
  });

  it("fails a refused request with its status and text", async () => {
    fetchWith(401, "missing or wrong token");
    const error = await gitClientFor(ROOT)
      .getStatus()
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("bridge 401: missing or wrong token");
    expect((error as { status?: number }).status).toBe(401);
  });

  it("answers a 204 with no value and a commit diff with the answer's diff", async () => {
    fetchWith(204, null);
    await expect(gitClientFor(ROOT).fetch()).resolves.toBeUndefined();
    fetchWith(200, JSON.stringify({ diff: "diff --git a/x b/x\n" }));
    await expect(gitClientFor(ROOT).getCommitDiff("abc")).resolves.toBe("diff --git a/x b/x\n");
  });

  it("never uses the bridge for the browser workspace", async () => {
    const fetch = fetchWith(200, "{}");
    expect(isGitAvailable(ROOT)).toBe(true);
    expect(isGitAvailable("browser")).toBe(false);
    await expect(gitClientFor("browser").getInfo()).resolves.toMatchObject({ isRepo: false });
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe("the git client in a browser without a bridge", () => {
  it("is not available and gives the fixed answers", async () => {
    expect(localStorage.getItem(BRIDGE_KEY)).toBeNull();
    expect(isGitAvailable(ROOT)).toBe(false);
    const c = gitClientFor(ROOT);
    await expect(c.getStatus()).resolves.toEqual({
      isRepo: false,
      branch: "",
      ahead: 0,
      behind: 0,
      upstream: "",
      staged: [],
      unstaged: [],
      conflicted: [],
    });
    await expect(c.getPrState(3)).resolves.toEqual({ number: 3, state: "unknown", url: "" });
    await expect(c.getDiff("a.md", true)).resolves.toEqual({ path: "a.md", diff: "", binary: false });
    await expect(c.getCommitDiff("abc")).resolves.toBe("");
    await expect(c.listStashes()).resolves.toEqual([]);
    await expect(c.commit("m", false)).resolves.toEqual({ ok: false, output: UNAVAILABLE });
    await expect(c.getCommitDetail("abc")).rejects.toThrow(UNAVAILABLE);
    await expect(c.getPrDetail(1)).rejects.toThrow(UNAVAILABLE);
  });
});
