// The records of the git commands as the back end answers them (the desktop commands and the
// bridge answer the same shapes).

/** The answer of every command that changes a repository or a pull request. */
export interface GitOpResult {
  ok: boolean;
  output: string;
}

export interface GitFileStatus {
  path: string;
  /** The source of a rename or copy; empty otherwise. */
  origPath: string;
  /** One letter each; " " unchanged, "?" untracked. */
  index: string;
  worktree: string;
  /** git's submodule field: "N..." for a plain path; "S" and three letters for a submodule (C its commit moved, M tracked changes inside, U untracked files inside). */
  submodule?: string;
}

export interface GitStatus {
  isRepo: boolean;
  branch: string;
  ahead: number;
  behind: number;
  upstream: string;
  staged: GitFileStatus[];
  unstaged: GitFileStatus[];
  conflicted: GitFileStatus[];
  /** The distinct paths among the three lists, counted by the back end (absent from older ones). */
  changedCount?: number;
}

export interface GitInfo {
  isRepo: boolean;
  branch: string;
  dirty: boolean;
  changedCount: number;
  ahead: number;
  behind: number;
  remote: string;
}

export interface GitCommit {
  hash: string;
  short: string;
  parents: string[];
  refs: string[];
  author: string;
  /** Relative, in English. */
  date: string;
  subject: string;
}

export interface GitBranch {
  name: string;
  remote: boolean;
  current: boolean;
}

export interface GitGraph {
  /** The window of every ref (or the one at a start), then HEAD's first-parent line down to it. */
  commits: GitCommit[];
  branches: GitBranch[];
  /** HEAD's commit; empty before the first commit. */
  head?: string;
  /** The commit the start ref names; empty without one. */
  start?: string;
}

export interface GitTag {
  name: string;
  hash: string;
}

export interface GitStashEntry {
  ref: string;
  hash: string;
  message: string;
}

export interface GitCommitFileChange {
  path: string;
  origPath: string;
  status: string;
  additions: number | null;
  deletions: number | null;
}

export interface GitCommitDetail {
  hash: string;
  short: string;
  parents: string[];
  refs: string[];
  author: string;
  authorEmail: string;
  date: string;
  relDate: string;
  subject: string;
  body: string;
  files: GitCommitFileChange[];
  additions: number;
  deletions: number;
}

export interface GitWorktree {
  path: string;
  branch: string;
  head: string;
  isMain: boolean;
  isCurrent: boolean;
  locked: boolean;
}

export interface GitDiff {
  path: string;
  diff: string;
  binary: boolean;
}

export interface GitCommitContext {
  branch: string;
  staged: boolean;
  diff: string;
  files: string[];
  recentSubjects: string[];
}

export interface GitPrContext {
  branch: string;
  baseBranch: string;
  commits: string[];
  diffStat: string;
  diff: string;
}

export type PrProvider = "github" | "gitlab";

export interface PullRequest {
  number: number;
  title: string;
  headBranch: string;
  baseBranch: string;
  author: string;
  url: string;
  state?: string;
  isDraft?: boolean;
  updatedAt?: string;
}

export interface PrList {
  provider: PrProvider | null;
  items: PullRequest[];
}

export interface PrCount {
  provider: PrProvider | null;
  count: number | null;
}

export interface PrState {
  number: number;
  state: string;
  url: string;
  mergedAt?: string;
}

export interface PrDetail {
  number: number;
  title: string;
  body: string;
  state: string;
  isDraft: boolean;
  author: string;
  headBranch: string;
  baseBranch: string;
  url: string;
  createdAt: string;
  updatedAt: string;
  mergedAt?: string;
  additions: number;
  deletions: number;
  changedFiles: number;
  comments: { author: string; body: string; createdAt: string; url: string }[];
  reviews: { author: string; state: string; body: string; submittedAt: string }[];
  files: { path: string; additions: number; deletions: number }[];
}
