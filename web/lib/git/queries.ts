// The cached git reads. Each has its own freshness and, where the views watch a value, its own
// polling interval; nothing else refreshes git data (folder changes do not): polling and the
// change hooks are the only refresh. Retries and refetching on focus are off unless said.
import { keepPreviousData, useQuery } from "@tanstack/react-query";

import { gitClientFor } from "./client";
import { gitKeys } from "./keys";

const S = 1_000;
const base = { retry: false as const, refetchOnWindowFocus: false as const };

export const gitQueries = {
  info: (root: string) => ({
    ...base,
    queryKey: gitKeys.info(root),
    queryFn: () => gitClientFor(root).getInfo(),
    enabled: root !== "",
    staleTime: 5 * S,
    refetchInterval: 15 * S,
  }),
  graph: (root: string, enabled = true, start = "") => ({
    ...base,
    queryKey: gitKeys.graph(root, start),
    queryFn: () => gitClientFor(root).getGraph(start || undefined),
    enabled: root !== "" && enabled,
    staleTime: 5 * S,
    // a new start keeps the rows in view until its window arrives
    placeholderData: keepPreviousData,
  }),
  prCount: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.prCount(root),
    queryFn: () => gitClientFor(root).getPrCount(),
    enabled: root !== "" && enabled,
    staleTime: 60 * S,
    refetchInterval: 180 * S,
  }),
  prList: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.prList(root),
    queryFn: () => gitClientFor(root).getPrList(),
    enabled: root !== "" && enabled,
    staleTime: 60 * S,
  }),
  prDetail: (root: string, number: number) => ({
    ...base,
    retry: 1,
    queryKey: gitKeys.prDetail(root, number),
    queryFn: () => gitClientFor(root).getPrDetail(number),
    enabled: root !== "" && number > 0,
    staleTime: 30 * S,
  }),
  prSearch: (root: string, query: string, enabled = true) => ({
    ...base,
    retry: 1,
    queryKey: gitKeys.prSearch(root, query),
    queryFn: () => gitClientFor(root).searchPrs(query.trim()),
    enabled: root !== "" && enabled && query.trim() !== "",
    staleTime: 30 * S,
    placeholderData: keepPreviousData,
  }),
  tags: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.tags(root),
    queryFn: () => gitClientFor(root).listTags(),
    enabled: root !== "" && enabled,
    staleTime: 10 * S,
  }),
  stashes: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.stashes(root),
    queryFn: () => gitClientFor(root).listStashes(),
    enabled: root !== "" && enabled,
    staleTime: 5 * S,
  }),
  commitDetail: (root: string, hash: string) => ({
    ...base,
    queryKey: gitKeys.commitDetail(root, hash),
    queryFn: () => gitClientFor(root).getCommitDetail(hash),
    enabled: root !== "" && hash !== "",
    staleTime: 60 * S,
  }),
  status: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.status(root),
    queryFn: () => gitClientFor(root).getStatus(),
    enabled: root !== "" && enabled,
    staleTime: 3 * S,
    refetchInterval: 5 * S,
  }),
  folderStatus: (root: string, folder: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.folderStatus(root, folder),
    queryFn: () => gitClientFor(root).getStatus(folder),
    enabled: root !== "" && folder !== "" && enabled,
    staleTime: 3 * S,
  }),
  worktrees: (root: string, enabled = true) => ({
    ...base,
    queryKey: gitKeys.worktrees(root),
    queryFn: () => gitClientFor(root).listWorktrees(),
    enabled: root !== "" && enabled,
    staleTime: 10 * S,
    refetchInterval: 30 * S,
  }),
  diff: (root: string, path: string, staged: boolean, origPath = "") => ({
    ...base,
    queryKey: gitKeys.diff(root, path, staged, origPath),
    queryFn: () => gitClientFor(root).getDiff(path, staged, origPath || undefined),
    enabled: root !== "" && path !== "",
    staleTime: 3 * S,
  }),
  commitDiff: (root: string, hash: string) => ({
    ...base,
    queryKey: gitKeys.commitDiff(root, hash),
    queryFn: () => gitClientFor(root).getCommitDiff(hash),
    enabled: root !== "" && hash !== "",
    staleTime: 60 * S,
  }),
};

export const useGitInfo = (root: string) => useQuery(gitQueries.info(root));
export const useGitGraph = (root: string, enabled = true, start = "") => useQuery(gitQueries.graph(root, enabled, start));
export const useGitPrCount = (root: string, enabled = true) => useQuery(gitQueries.prCount(root, enabled));
export const useGitPrList = (root: string, enabled = true) => useQuery(gitQueries.prList(root, enabled));
export const useGitPrDetail = (root: string, number: number) => useQuery(gitQueries.prDetail(root, number));
export const useGitPrSearch = (root: string, query: string, enabled = true) => useQuery(gitQueries.prSearch(root, query, enabled));
export const useGitTags = (root: string, enabled = true) => useQuery(gitQueries.tags(root, enabled));
export const useGitStashes = (root: string, enabled = true) => useQuery(gitQueries.stashes(root, enabled));
export const useGitCommitDetail = (root: string, hash: string) => useQuery(gitQueries.commitDetail(root, hash));
export const useGitStatus = (root: string, enabled = true) => useQuery(gitQueries.status(root, enabled));
export const useGitFolderStatus = (root: string, folder: string, enabled = true) => useQuery(gitQueries.folderStatus(root, folder, enabled));
export const useGitWorktrees = (root: string, enabled = true) => useQuery(gitQueries.worktrees(root, enabled));
export const useGitDiff = (root: string, path: string, staged: boolean, origPath = "") =>
  useQuery(gitQueries.diff(root, path, staged, origPath));
export const useGitCommitDiff = (root: string, hash: string) => useQuery(gitQueries.commitDiff(root, hash));
