// The cache keys of the git queries: every one begins with "git", so ["git"] covers them all.
export const gitKeys = {
  all: ["git"] as const,
  info: (root: string) => ["git", "info", root] as const,
  /** The graph of a root; with a start, the window at that commit (the plain key is the prefix of every start's). */
  graph: (root: string, start = "") => (start ? (["git", "graph", root, start] as const) : (["git", "graph", root] as const)),
  prCount: (root: string) => ["git", "pr", root] as const,
  prList: (root: string) => ["git", "pr-list", root] as const,
  status: (root: string) => ["git", "status", root] as const,
  /** The paths below an untracked folder: under the status's key, so a status refresh covers it. */
  folderStatus: (root: string, folder: string) => ["git", "status", root, folder] as const,
  worktrees: (root: string) => ["git", "worktrees", root] as const,
  /** The prefix of every file diff of a root. */
  diffs: (root: string) => ["git", "diff", root] as const,
  diff: (root: string, path: string, staged: boolean, origPath = "") =>
    origPath ? (["git", "diff", root, path, staged, origPath] as const) : (["git", "diff", root, path, staged] as const),
  commitDiff: (root: string, hash: string) => ["git", "show", root, hash] as const,
  tags: (root: string) => ["git", "tags", root] as const,
  stashes: (root: string) => ["git", "stashes", root] as const,
  commitDetail: (root: string, hash: string) => ["git", "commit-detail", root, hash] as const,
  prDetail: (root: string, number: number) => ["git", "pr-detail", root, number] as const,
  prSearch: (root: string, query: string) => ["git", "pr-search", root, query.trim()] as const,
};
