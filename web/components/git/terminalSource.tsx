// The terminal footer's git data: branch, ahead/behind, worktrees, changed files, file diffs and
// open pull requests of a pane's folder, read through the git client and cached with the git
// views' own keys and timings (so a change made in the git window refreshes the footer too).
import { useQuery } from "@tanstack/react-query";

import { gitClientFor, gitKeys, isGitAvailable, type GitClient, type GitFileStatus, type GitStatus, type GitWorktree, type PrCount } from "@/lib/git";
import {
  registerTerminalGitSource,
  type FooterFileDiff,
  type FooterStatusFile,
  type FooterWorktree,
  type GitQuery,
  type TerminalGitSource,
} from "@/lib/terminal";

import { UnifiedDiff } from "./UnifiedDiff";

const S = 1_000;
const base = { retry: false as const, refetchOnWindowFocus: false as const };

export function footerFiles(status: GitStatus): FooterStatusFile[] {
  const rows = (group: FooterStatusFile["group"], files: GitFileStatus[]) =>
    files.map((f) => ({ path: f.path, ...(f.origPath ? { oldPath: f.origPath } : {}), index: f.index, worktree: f.worktree, group }));
  return [...rows("conflicted", status.conflicted), ...rows("staged", status.staged), ...rows("unstaged", status.unstaged)];
}

export const footerWorktrees = (list: GitWorktree[]): FooterWorktree[] =>
  list.map((w) => ({ path: w.path, branch: w.branch || null, isMain: w.isMain, isCurrent: w.isCurrent }));

export const footerPrCount = (pr: PrCount) => ({ host: pr.provider, count: pr.count });

function asQuery<T>(q: { data?: T; isFetching: boolean; error: unknown; refetch(): unknown }): GitQuery<T> {
  return { data: q.data, isFetching: q.isFetching, error: q.error ?? undefined, refetch: () => void q.refetch() };
}

const prListOf = (clientFor: (folder: string) => GitClient) =>
  function PullRequestList({ folder, onOpen }: { folder: string; onClose(): void; onOpen(prNumber: number): void }) {
    const list = useQuery({ ...base, queryKey: gitKeys.prList(folder), queryFn: () => clientFor(folder).getPrList(), staleTime: 30 * S });
    return (
      <ul className="orv-termstatus__prlist">
        {(list.data?.items ?? []).map((pr) => (
          <li key={pr.number}>
            <button type="button" onClick={() => onOpen(pr.number)} title={pr.headBranch}>
              #{pr.number} {pr.title}
            </button>
          </li>
        ))}
      </ul>
    );
  };

/** The footer's source over `clientFor` (the real git client unless a test passes its own). */
export function makeTerminalGitSource(
  clientFor: (folder: string) => GitClient = gitClientFor,
  available = () => isGitAvailable(""),
): TerminalGitSource {
  return {
    available,
    worktreeClient: (folder) => clientFor(folder),
    useRepoInfo: (folder) =>
      asQuery(
        useQuery({
          ...base,
          queryKey: gitKeys.info(folder),
          queryFn: () => clientFor(folder).getInfo(),
          enabled: folder !== "",
          staleTime: 5 * S,
          refetchInterval: 15 * S,
          select: (i) => ({ isRepo: i.isRepo, branch: i.branch || null, ahead: i.ahead, behind: i.behind, changed: i.changedCount }),
        }),
      ),
    usePrCount: (folder, enabled) =>
      asQuery(
        useQuery({
          ...base,
          queryKey: gitKeys.prCount(folder),
          queryFn: () => clientFor(folder).getPrCount(),
          enabled: folder !== "" && enabled,
          staleTime: 60 * S,
          refetchInterval: 180 * S,
          select: footerPrCount,
        }),
      ),
    useWorktrees: (folder, enabled) =>
      asQuery(
        useQuery({
          ...base,
          queryKey: gitKeys.worktrees(folder),
          queryFn: () => clientFor(folder).listWorktrees(),
          enabled: folder !== "" && enabled,
          staleTime: 10 * S,
          refetchInterval: 30 * S,
          select: footerWorktrees,
        }),
      ),
    useStatus: (folder, enabled) =>
      asQuery(
        useQuery({
          ...base,
          queryKey: gitKeys.status(folder),
          queryFn: () => clientFor(folder).getStatus(),
          enabled: folder !== "" && enabled,
          staleTime: 3 * S,
          refetchInterval: enabled ? 5 * S : false,
          select: footerFiles,
        }),
      ),
    useFileDiff: (folder, file) => {
      const path = file?.path ?? "";
      const staged = file?.group === "staged";
      return asQuery<FooterFileDiff>(
        useQuery({
          ...base,
          queryKey: gitKeys.diff(folder, path, staged),
          queryFn: () => clientFor(folder).getDiff(path, staged),
          enabled: folder !== "" && path !== "",
          staleTime: 3 * S,
          select: (d) => ({ binary: d.binary, text: d.diff }),
        }),
      );
    },
    DiffView: UnifiedDiff,
    PullRequestList: prListOf(clientFor),
  };
}

/** Registers the footer's git source; answers its removal. */
export function contributeTerminalGitSource(): () => void {
  return registerTerminalGitSource(makeTerminalGitSource());
}
