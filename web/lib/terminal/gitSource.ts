// What the terminals read of git: the pane's footer about a folder, and the worktrees a new
// terminal may start in. The git feature registers the source (its query hooks, views and
// client); without one the footer is not shown and a new terminal starts in its folder, as when
// git is not available.
import type { ComponentType } from "react";

/** A cached query's state as the footer reads it. */
export interface GitQuery<T> {
  data?: T;
  isFetching: boolean;
  error?: unknown;
  refetch(): void;
}

export interface FooterRepoInfo {
  isRepo: boolean;
  /** null when HEAD is detached. */
  branch: string | null;
  ahead: number;
  behind: number;
  /** Changed files in the worktree (staged, unstaged, untracked, conflicted). */
  changed: number;
}

export interface FooterPrCount {
  /** The pull-request host, when known: "github", "gitlab" or another name. */
  host: string | null;
  count: number | null;
}

export interface FooterWorktree {
  path: string;
  branch: string | null;
  isMain: boolean;
  /** The worktree that holds the footer's folder. */
  isCurrent: boolean;
}

export interface FooterStatusFile {
  path: string;
  oldPath?: string;
  /** Index and worktree letters (porcelain); " " when unchanged. */
  index: string;
  worktree: string;
  group: "conflicted" | "staged" | "unstaged";
}

export interface FooterFileDiff {
  binary: boolean;
  /** The unified diff. */
  text: string;
}

/** A worktree of a repository, as the worktree choice reads it. */
export interface TerminalWorktree {
  path: string;
  branch: string;
  head?: string;
  isMain: boolean;
  isCurrent: boolean;
  locked: boolean;
}

/** The git commands of one folder that the worktree choice runs. */
export interface TerminalWorktreeClient {
  getInfo(): Promise<{ isRepo: boolean }>;
  listWorktrees(): Promise<TerminalWorktree[]>;
  addWorktree(path: string, branch: string, createBranch: boolean): Promise<{ ok: boolean; output?: string }>;
}

export interface TerminalGitSource {
  /** Whether git commands can run (desktop, or a connected local bridge). */
  available(): boolean;
  /** Repository info: stale after 5 s, refreshed every 15 s. */
  useRepoInfo(folder: string): GitQuery<FooterRepoInfo>;
  /** Open pull-request count: stale after 60 s, refreshed every 180 s. */
  usePrCount(folder: string, enabled: boolean): GitQuery<FooterPrCount>;
  /** Worktrees: stale after 10 s, refreshed every 30 s. */
  useWorktrees(folder: string, enabled: boolean): GitQuery<FooterWorktree[]>;
  /** The folder's status files, refreshed every 5 s while `enabled`. */
  useStatus(folder: string, enabled: boolean): GitQuery<FooterStatusFile[]>;
  useFileDiff(folder: string, file: FooterStatusFile | null): GitQuery<FooterFileDiff>;
  /** Opens the git panel for the folder (at a pull request when given). */
  openGit?(folder: string, prNumber?: number): void;
  /** The git views' unified diff renderer. */
  DiffView: ComponentType<{ diff: string }>;
  /** The git views' pull-request list, for the footer's popover. */
  PullRequestList: ComponentType<{ folder: string; onClose(): void; onOpen(prNumber: number): void }>;
  /** The folder's git commands for the worktree choice. */
  worktreeClient?(folder: string): TerminalWorktreeClient;
}

let source: TerminalGitSource | null = null;
const listeners = new Set<() => void>();

export function registerTerminalGitSource(next: TerminalGitSource): () => void {
  source = next;
  listeners.forEach((l) => l());
  return () => {
    if (source !== next) return;
    source = null;
    listeners.forEach((l) => l());
  };
}

export function terminalGitSource(): TerminalGitSource | null {
  return source;
}

export function subscribeTerminalGitSource(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** A status letter: the index letter for a staged row, else the worktree letter; blank reads "M". */
export function statusLetter(file: FooterStatusFile): string {
  const raw = file.group === "staged" ? file.index : file.worktree;
  const letter = (raw ?? "").trim();
  return letter || "M";
}

const LETTER_KEYS: Record<string, string> = {
  M: "termdiff.status.modified",
  A: "termdiff.status.added",
  D: "termdiff.status.deleted",
  R: "termdiff.status.renamed",
  C: "termdiff.status.copied",
  T: "termdiff.status.typeChanged",
  U: "termdiff.status.conflicted",
  "?": "termdiff.status.untracked",
};

export function statusLabelKey(letter: string): string {
  return LETTER_KEYS[letter] ?? LETTER_KEYS.M;
}

/** The diff dialog's rows: conflicted, then staged, then unstaged. */
export function groupedFiles(files: readonly FooterStatusFile[]): Array<{ group: FooterStatusFile["group"]; files: FooterStatusFile[] }> {
  return (["conflicted", "staged", "unstaged"] as const)
    .map((group) => ({ group, files: files.filter((f) => f.group === group) }))
    .filter((g) => g.files.length > 0);
}

export const fileRowKey = (f: FooterStatusFile) => `${f.group}\u0000${f.path}`;

const NO_GIT: TerminalWorktreeClient = {
  getInfo: async () => ({ isRepo: false }),
  listWorktrees: async () => [],
  addWorktree: async () => ({ ok: false, output: "" }),
};

/** The registered source's git commands of `folder`; without a source, a folder outside any repository. */
export function terminalWorktreeClient(folder: string): TerminalWorktreeClient {
  return source?.worktreeClient?.(folder) ?? NO_GIT;
}
