// The git changes: each runs one operation and then refreshes exactly the queries it affects,
// whenever the call resolves (a result with `ok` false too). "git views" are the status, info,
// graph and every file diff of the root; "workspace lists" mark the page's own write (so the
// folder watcher ignores its echo) and refresh the note lists, the root's note index and the
// folder lists.
import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";

import { invalidateListings } from "@/lib/workspace";

import { gitClientFor, type GitClient } from "./client";
import { gitKeys } from "./keys";
import type { GitOpResult } from "./types";

type Refresh = "views" | "lists" | "prCount" | "prList" | "stashes" | "worktrees";

/** Refreshes the named groups of `root`'s queries. */
export function refreshGit(queryClient: QueryClient, root: string, groups: readonly Refresh[]): Promise<unknown> {
  const keys: (readonly unknown[])[] = [];
  for (const group of groups) {
    if (group === "views") keys.push(gitKeys.status(root), gitKeys.info(root), gitKeys.graph(root), gitKeys.diffs(root));
    if (group === "prCount") keys.push(gitKeys.prCount(root));
    if (group === "prList") keys.push(gitKeys.prList(root));
    if (group === "stashes") keys.push(gitKeys.stashes(root));
    if (group === "worktrees") keys.push(gitKeys.worktrees(root));
  }
  const work: Promise<unknown>[] = keys.map((queryKey) => queryClient.invalidateQueries({ queryKey }));
  if (groups.includes("lists")) work.push(invalidateListings(queryClient, root));
  return Promise.all(work);
}

/** What each change runs and refreshes. */
export const GIT_CHANGES = {
  stage: { run: (c: GitClient, paths: string[]) => c.stage(paths), refresh: ["views"] },
  unstage: { run: (c: GitClient, paths: string[]) => c.unstage(paths), refresh: ["views"] },
  discard: { run: (c: GitClient, paths: string[]) => c.discard(paths), refresh: ["views", "lists"] },
  commit: { run: (c: GitClient, a: { message: string; amend: boolean }) => c.commit(a.message, a.amend), refresh: ["views"] },
  push: { run: (c: GitClient) => c.push(), refresh: ["views", "prCount"] },
  pull: { run: (c: GitClient) => c.pull(), refresh: ["views", "lists"] },
  fetch: { run: (c: GitClient) => c.fetch(), refresh: ["views", "prCount"] },
  init: { run: (c: GitClient) => c.init(), refresh: ["views", "lists"] },
  createPr: { run: (c: GitClient, a: { title: string; body: string }) => c.createPr(a.title, a.body), refresh: ["views", "prCount", "prList"] },
  stashPush: { run: (c: GitClient, message: string) => c.stashPush(message), refresh: ["views", "lists", "stashes"] },
  stashApply: { run: (c: GitClient, ref: string) => c.stashApply(ref), refresh: ["views", "lists", "stashes"] },
  stashPop: { run: (c: GitClient, ref: string) => c.stashPop(ref), refresh: ["views", "lists", "stashes"] },
  stashDrop: { run: (c: GitClient, ref: string) => c.stashDrop(ref), refresh: ["stashes"] },
  checkout: { run: (c: GitClient, branch: string) => c.checkout(branch), refresh: ["views", "lists"] },
  createBranch: { run: (c: GitClient, name: string) => c.createBranch(name), refresh: ["views"] },
  addWorktree: {
    run: (c: GitClient, a: { path: string; branch: string; createBranch: boolean }) => c.addWorktree(a.path, a.branch, a.createBranch),
    refresh: ["worktrees"],
  },
  removeWorktree: { run: (c: GitClient, a: { path: string; force: boolean }) => c.removeWorktree(a.path, a.force), refresh: ["worktrees"] },
} satisfies Record<string, { run: (c: GitClient, arg: never) => Promise<GitOpResult>; refresh: readonly Refresh[] }>;

export type GitChangeName = keyof typeof GIT_CHANGES;
export type GitChangeArg<N extends GitChangeName> = Parameters<(typeof GIT_CHANGES)[N]["run"]>[1];

/** Runs one change on `root` and, once it resolves, refreshes what it affects (without waiting for that). */
export async function runGitChange<N extends GitChangeName>(
  queryClient: QueryClient,
  root: string,
  name: N,
  arg: GitChangeArg<N>,
): Promise<GitOpResult> {
  const change = GIT_CHANGES[name] as unknown as { run: (c: GitClient, arg: GitChangeArg<N>) => Promise<GitOpResult>; refresh: readonly Refresh[] };
  const result = await change.run(gitClientFor(root), arg);
  void refreshGit(queryClient, root, change.refresh);
  return result;
}

/**
 * The mutation of one change on `root`: `mutate(arg, {onSuccess, onError})` runs the operation; a
 * result with `ok` false reaches the success handler, a failed call the error handler.
 */
export function useGitChange<N extends GitChangeName>(root: string, name: N) {
  const queryClient = useQueryClient();
  return useMutation<GitOpResult, Error, GitChangeArg<N>>({ mutationFn: (arg) => runGitChange(queryClient, root, name, arg) });
}
