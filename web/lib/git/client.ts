// The one git client of the front end: an object per workspace folder with every git operation,
// sent where the page can reach git. In the desktop application each operation is a command; in
// a browser with a stored bridge connection (and a folder other than the browser workspace) it is
// an HTTP request to the bridge; anywhere else it answers at once with the fixed empty values (the
// detail reads reject, the changes resolve as failed).
import { bridgeRequest, invoke, rootBackend, rootFeatureAvailable, type QueryParams } from "@/lib/client";
import type { CommandName } from "@/lib/commands.generated";

import type {
  GitCommitContext,
  GitCommitDetail,
  GitDiff,
  GitGraph,
  GitInfo,
  GitOpResult,
  GitPrContext,
  GitStashEntry,
  GitStatus,
  GitTag,
  GitWorktree,
  PrCount,
  PrDetail,
  PrList,
  PrState,
} from "./types";

/** What git answers where neither the desktop nor a bridge serves it. */
export const GIT_UNAVAILABLE = "git is not available in this environment";

export interface GitClient {
  getInfo(): Promise<GitInfo>;
  /** The graph; with `start` (a branch, a tag or a hash) the window at that commit, HEAD's line kept. */
  getGraph(start?: string): Promise<GitGraph>;
  getPrCount(): Promise<PrCount>;
  getPrList(): Promise<PrList>;
  getPrState(number: number): Promise<PrState>;
  getPrDetail(number: number): Promise<PrDetail>;
  searchPrs(query: string): Promise<PrList>;
  listTags(): Promise<GitTag[]>;
  listStashes(): Promise<GitStashEntry[]>;
  stashPush(message: string): Promise<GitOpResult>;
  stashApply(ref: string): Promise<GitOpResult>;
  stashPop(ref: string): Promise<GitOpResult>;
  stashDrop(ref: string): Promise<GitOpResult>;
  getCommitDetail(hash: string): Promise<GitCommitDetail>;
  /** The status; with `folder` (an untracked folder's entry) the paths below it, each untracked file listed. */
  getStatus(folder?: string): Promise<GitStatus>;
  listWorktrees(): Promise<GitWorktree[]>;
  addWorktree(path: string, branch: string, createBranch: boolean): Promise<GitOpResult>;
  removeWorktree(path: string, force: boolean): Promise<GitOpResult>;
  getCommitContext(): Promise<GitCommitContext>;
  getPrContext(): Promise<GitPrContext>;
  /** One path's diff; with `origPath` (a rename's source) the rename with its similarity. */
  getDiff(path: string, staged: boolean, origPath?: string): Promise<GitDiff>;
  getCommitDiff(hash: string): Promise<string>;
  stage(paths: string[]): Promise<GitOpResult>;
  unstage(paths: string[]): Promise<GitOpResult>;
  discard(paths: string[]): Promise<GitOpResult>;
  commit(message: string, amend: boolean): Promise<GitOpResult>;
  push(): Promise<GitOpResult>;
  pull(): Promise<GitOpResult>;
  fetch(): Promise<GitOpResult>;
  checkout(branch: string): Promise<GitOpResult>;
  createBranch(name: string): Promise<GitOpResult>;
  init(): Promise<GitOpResult>;
  createPr(title: string, body: string): Promise<GitOpResult>;
}

/** Whether git is served for `root`: in the desktop application, or through a stored bridge connection. */
export function isGitAvailable(root: string): boolean {
  return rootFeatureAvailable(root);
}

export const EMPTY_INFO: GitInfo = { isRepo: false, branch: "", dirty: false, changedCount: 0, ahead: 0, behind: 0, remote: "" };
export const EMPTY_STATUS: GitStatus = { isRepo: false, branch: "", ahead: 0, behind: 0, upstream: "", staged: [], unstaged: [], conflicted: [] };

const failed = (): Promise<GitOpResult> => Promise.resolve({ ok: false, output: GIT_UNAVAILABLE });
const rejected = (): Promise<never> => Promise.reject(new Error(GIT_UNAVAILABLE));
const answer =
  <T>(value: T) =>
  () =>
    Promise.resolve(value);

type Values = Record<string, unknown>;

/**
 * One operation: the command and its arguments (besides the root) on the desktop, the bridge path
 * with its own arguments (the same unless given), and the browser's answer.
 */
function call<T>(
  root: string,
  cmd: CommandName,
  args: Values,
  http: { method: "GET" | "POST"; path: string; values?: Values; member?: string },
  offline: () => Promise<T>,
): Promise<T> {
  switch (rootBackend(root)) {
    case "desktop":
      return (invoke as (cmd: string, args: object) => Promise<T>)(cmd, { root, ...args });
    case "bridge": {
      const values = { root, ...(http.values ?? args) };
      const sent =
        http.method === "GET"
          ? bridgeRequest<unknown>(http.path, { query: values as QueryParams })
          : bridgeRequest<unknown>(http.path, { method: "POST", body: values });
      if (http.member == null) return sent as Promise<T>;
      const member = http.member;
      return sent.then((v) => (v != null && typeof v === "object" ? (v as Values)[member] : undefined) as T);
    }
    default:
      return offline();
  }
}

const get = (path: string, values?: Values, member?: string) => ({ method: "GET" as const, path, values, member });
const post = (path: string, values?: Values) => ({ method: "POST" as const, path, values });

/** The git client of the workspace folder `root`: a new plain object each call, holding nothing. */
export function gitClientFor(root: string): GitClient {
  const read = <T>(cmd: CommandName, args: Values, http: ReturnType<typeof get>, offline: () => Promise<T>) => call(root, cmd, args, http, offline);
  const change = (cmd: CommandName, args: Values, http: ReturnType<typeof post>) => call(root, cmd, args, http, failed);
  return {
    getInfo: () => read("git_info", {}, get("/api/git/info"), answer({ ...EMPTY_INFO })),
    getGraph: (start) => read("git_graph", start ? { start } : {}, get("/api/git/graph"), answer<GitGraph>({ commits: [], branches: [] })),
    getPrCount: () => read("git_pr_count", {}, get("/api/git/pr-count"), answer<PrCount>({ provider: null, count: null })),
    getPrList: () => read("git_pr_list", {}, get("/api/git/pr-list"), answer<PrList>({ provider: null, items: [] })),
    getPrState: (number) =>
      read("git_pr_state", { number }, get("/api/git/pr-state", { number: String(number) }), answer<PrState>({ number, state: "unknown", url: "" })),
    getPrDetail: (number) => read("git_pr_detail", { number }, get("/api/git/pr-detail", { number: String(number) }), rejected),
    searchPrs: (query) => read("git_pr_search", { query }, get("/api/git/pr-search"), answer<PrList>({ provider: null, items: [] })),
    listTags: () => read("git_tags", {}, get("/api/git/tags"), answer<GitTag[]>([])),
    listStashes: () => read("git_stash_list", {}, get("/api/git/stash-list"), answer<GitStashEntry[]>([])),
    stashPush: (message) => change("git_stash_push", { message }, post("/api/git/stash-push")),
    stashApply: (ref) => change("git_stash_apply", { stashRef: ref }, post("/api/git/stash-apply", { ref })),
    stashPop: (ref) => change("git_stash_pop", { stashRef: ref }, post("/api/git/stash-pop", { ref })),
    stashDrop: (ref) => change("git_stash_drop", { stashRef: ref }, post("/api/git/stash-drop", { ref })),
    getCommitDetail: (hash) => read("git_commit_detail", { hash }, get("/api/git/commit-detail"), rejected),
    getStatus: (folder) =>
      read("git_status", folder ? { folder } : {}, get("/api/git/status"), answer({ ...EMPTY_STATUS, staged: [], unstaged: [], conflicted: [] })),
    listWorktrees: () => read("git_worktree_list", {}, get("/api/git/worktrees"), answer<GitWorktree[]>([])),
    addWorktree: (path, branch, createBranch) => change("git_worktree_add", { path, branch, createBranch }, post("/api/git/worktree-add")),
    removeWorktree: (path, force) => change("git_worktree_remove", { path, force }, post("/api/git/worktree-remove")),
    getCommitContext: () =>
      read(
        "git_commit_context",
        {},
        get("/api/git/commit-context"),
        answer<GitCommitContext>({ branch: "", staged: false, diff: "", files: [], recentSubjects: [] }),
      ),
    getPrContext: () =>
      read(
        "git_pr_context",
        {},
        get("/api/git/pr-context"),
        answer<GitPrContext>({ branch: "", baseBranch: "", commits: [], diffStat: "", diff: "" }),
      ),
    getDiff: (path, staged, origPath) =>
      read(
        "git_diff_file",
        { path, staged, ...(origPath ? { origPath } : {}) },
        get("/api/git/diff", { path, staged: staged ? "1" : "0", ...(origPath ? { origPath } : {}) }),
        answer<GitDiff>({ path, diff: "", binary: false }),
      ),
    getCommitDiff: (hash) => read("git_commit_diff", { hash }, get("/api/git/commit-diff", undefined, "diff"), answer("")),
    stage: (paths) => change("git_stage", { paths }, post("/api/git/stage")),
    unstage: (paths) => change("git_unstage", { paths }, post("/api/git/unstage")),
    discard: (paths) => change("git_discard", { paths }, post("/api/git/discard")),
    commit: (message, amend) => change("git_commit", { message, amend }, post("/api/git/commit")),
    push: () => change("git_push", {}, post("/api/git/push")),
    pull: () => change("git_pull", {}, post("/api/git/pull")),
    fetch: () => change("git_fetch", {}, post("/api/git/fetch")),
    checkout: (branch) => change("git_checkout", { branch }, post("/api/git/checkout")),
    createBranch: (name) => change("git_create_branch", { name }, post("/api/git/branch")),
    init: () => change("git_init", {}, post("/api/git/init")),
    createPr: (title, body) => change("git_create_pr", { title, body }, post("/api/git/pr")),
  };
}
