// Summaries over several workspace folders: what the main window's rail and the git window show
// of all of them at once. Only the folders where git is available are asked.
import { useQueries } from "@tanstack/react-query";

import { isGitAvailable } from "./client";
import { gitQueries } from "./queries";

export interface GitRepoItem {
  root: string;
  name: string;
}

export interface GitRepoSummary extends GitRepoItem {
  branch: string;
  changedCount: number;
}

/** The changed files over the repositories among `roots`, and whether any of them has an open request. */
export function useGitChangeSummary(roots: readonly string[]): { changedCount: number; hasOpenPr: boolean } {
  const served = roots.filter(isGitAvailable);
  const infos = useQueries({ queries: served.map((root) => gitQueries.info(root)) });
  const repos = served.filter((_, i) => infos[i]?.data?.isRepo === true);
  const counts = useQueries({ queries: repos.map((root) => gitQueries.prCount(root)) });
  const changedCount = infos.reduce((sum, q) => sum + (q.data?.isRepo ? q.data.changedCount : 0), 0);
  const hasOpenPr = counts.some((q) => (q.data?.count ?? 0) > 0);
  return { changedCount, hasOpenPr };
}

/** The repositories among `items`, in their order, with their branch and changed count. */
export function useGitRepoList(items: readonly GitRepoItem[]): GitRepoSummary[] {
  const served = items.filter((item) => isGitAvailable(item.root));
  const infos = useQueries({ queries: served.map((item) => gitQueries.info(item.root)) });
  const repos: GitRepoSummary[] = [];
  served.forEach((item, i) => {
    const info = infos[i]?.data;
    if (info?.isRepo) repos.push({ root: item.root, name: item.name, branch: info.branch, changedCount: info.changedCount });
  });
  return repos;
}

/** The open-request count of each root where git is available (0 while unknown). */
export function useGitPrCounts(roots: readonly string[]): Record<string, number> {
  const served = roots.filter(isGitAvailable);
  const counts = useQueries({ queries: served.map((root) => gitQueries.prCount(root)) });
  const out: Record<string, number> = {};
  served.forEach((root, i) => (out[root] = counts[i]?.data?.count ?? 0));
  return out;
}
