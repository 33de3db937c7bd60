// The changed files as the source-control views show them: letters and badges, the folder tree
// with its compressed single-folder chains, and the rows of either mode.
import type { GitCommit, GitFileStatus, GitStatus } from "./types";

export type FileBadge = "added" | "deleted" | "renamed" | "conflict" | "untracked" | "modified";

/** The badge of a status letter; a conflict's two letters (UU, AA, DU, UD, AU, UA, DD) are a conflict. */
export function badgeOf(letter: string): FileBadge {
  if (letter.length === 2) return "conflict";
  switch (letter) {
    case "A":
      return "added";
    case "D":
      return "deleted";
    case "R":
    case "C":
      return "renamed";
    case "U":
      return "conflict";
    case "?":
      return "untracked";
    default:
      return "modified";
  }
}

/** The number of distinct paths among the conflicted, staged and unstaged files. */
export function changedCount(status: Pick<GitStatus, "staged" | "unstaged" | "conflicted">): number {
  const paths = new Set<string>();
  for (const list of [status.conflicted, status.staged, status.unstaged]) for (const f of list) paths.add(f.path);
  return paths.size;
}

/** A file row's hover text: a rename shows where it came from. */
export const fileTitle = (f: GitFileStatus): string => (f.origPath ? `${f.origPath} → ${f.path}` : f.path);

/** The folder part (up to and including the last "/") and the name; an untracked folder ("a/b/") is named by its folder ("b/"). */
export function splitPath(path: string): { dir: string; name: string } {
  const bare = isFolderEntry(path) ? path.slice(0, -1) : path;
  const cut = bare.lastIndexOf("/");
  return { dir: path.slice(0, cut + 1), name: path.slice(cut + 1) };
}

/** Whether a status entry is a whole untracked folder (git lists one as its path and "/"). */
export const isFolderEntry = (path: string): boolean => path.length > 1 && path.endsWith("/");

/** Whether a status entry is a submodule (git's submodule field "S…"). */
export const isSubmodule = (f: Pick<GitFileStatus, "submodule">): boolean => f.submodule?.startsWith("S") === true;

/** The letters of a conflict: which side did what (UU both changed, AA both added, DU deleted here, UD deleted there). */
export const conflictLetters = (f: Pick<GitFileStatus, "index" | "worktree">): string => `${f.index}${f.worktree}`.replace(/ /g, "");

/** The paths a change of `f` hands to git: a rename's source as well, so the rename goes back whole. */
export const changePaths = (f: Pick<GitFileStatus, "path" | "origPath">): string[] => (f.origPath && f.origPath !== f.path ? [f.path, f.origPath] : [f.path]);

export type FileRow<F> =
  | { kind: "folder"; key: string; name: string; level: number; collapsed: boolean }
  | { kind: "file"; key: string; file: F; name: string; level: number };

interface Folder<F> {
  name: string;
  folders: Map<string, Folder<F>>;
  files: F[];
}

const collator = new Intl.Collator();

function buildTree<F extends { path: string }>(files: readonly F[]): Folder<F> {
  const top: Folder<F> = { name: "", folders: new Map(), files: [] };
  for (const file of files) {
    // an untracked folder's entry stands in its parent, named by itself
    const parts = (isFolderEntry(file.path) ? file.path.slice(0, -1) : file.path).split("/");
    let at = top;
    for (let i = 0; i < parts.length - 1; i++) {
      let next = at.folders.get(parts[i]);
      if (!next) at.folders.set(parts[i], (next = { name: parts[i], folders: new Map(), files: [] }));
      at = next;
    }
    at.files.push(file);
  }
  return top;
}

/** A folder with no files and one subfolder merges with it ("a/b"), again and again. */
function compress<F>(folder: Folder<F>): Folder<F> {
  let at = folder;
  while (at.files.length === 0 && at.folders.size === 1) {
    const only = at.folders.values().next().value as Folder<F>;
    at = { name: `${at.name}/${only.name}`, folders: only.folders, files: only.files };
  }
  return at;
}

/**
 * The rows of the tree mode: each folder's subfolders by name (compressed chains as one row), each
 * followed by its contents unless its key is in `collapsed`, then its files by path.
 */
export function treeRows<F extends { path: string }>(files: readonly F[], collapsed: ReadonlySet<string> = new Set()): FileRow<F>[] {
  const rows: FileRow<F>[] = [];
  const walk = (folder: Folder<F>, prefix: string, level: number) => {
    const subs = [...folder.folders.values()].map(compress).sort((a, b) => collator.compare(a.name, b.name));
    for (const sub of subs) {
      const key = prefix + sub.name;
      const closed = collapsed.has(key);
      rows.push({ kind: "folder", key, name: sub.name, level, collapsed: closed });
      if (!closed) walk(sub, `${key}/`, level + 1);
    }
    const sorted = [...folder.files].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
    for (const file of sorted) rows.push({ kind: "file", key: file.path, file, name: splitPath(file.path).name, level });
  };
  walk(buildTree(files), "", 0);
  return rows;
}

/** The indentation of a tree row in pixels. */
export const treeIndent = (level: number): number => 6 + 13 * level;

/** The commits matching a search: subject, author or a ref containing it (case-folded), or the short hash. */
export function searchCommits(commits: readonly GitCommit[], query: string): GitCommit[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [...commits];
  return commits.filter(
    (c) =>
      c.subject.toLowerCase().includes(q) ||
      c.author.toLowerCase().includes(q) ||
      c.short.includes(q) ||
      c.refs.some((r) => r.toLowerCase().includes(q)),
  );
}

/** Whether "Commit" can run: a message, something staged (or amend), no commit running. */
export function canCommit(message: string, stagedCount: number, amend: boolean, committing: boolean): boolean {
  return message.trim() !== "" && (stagedCount > 0 || amend) && !committing;
}

/**
 * The suggested path of a new worktree: beside the main worktree (else the first listed, else the
 * root), its folder name, "-" and the branch as a path word ("worktree" when nothing is left).
 */
export function suggestWorktreePath(worktrees: readonly { path: string; isMain: boolean }[], root: string, branch: string): string {
  const base = (worktrees.find((w) => w.isMain)?.path ?? worktrees[0]?.path ?? root).replace(/[\\/]+$/, "");
  const word =
    branch
      .trim()
      .replace(/[^A-Za-z0-9_.-]+/g, "-")
      .replace(/^-+|-+$/g, "") || "worktree";
  const cut = base.lastIndexOf("/");
  if (cut < 0) return `${base}-${word}`;
  return `${base.slice(0, cut)}/${base.slice(cut + 1)}-${word}`;
}

/** The last component of a path. */
export const lastComponent = (path: string): string => {
  const trimmed = path.replace(/[\\/]+$/, "");
  return trimmed.slice(Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\")) + 1) || trimmed;
};
