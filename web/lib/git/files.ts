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

const counted = new WeakMap<object, number>();

/**
 * The number of distinct paths among the conflicted, staged and unstaged files, counted once for
 * each status read (the views showing it ask for it alike). Each list names a path once, as git's
 * status has one record a path: the count is the longest list's and the others' paths not in it.
 */
export function changedCount(status: Pick<GitStatus, "staged" | "unstaged" | "conflicted">): number {
  const known = counted.get(status);
  if (known != null) return known;
  const [a, b, longest] = [status.conflicted, status.staged, status.unstaged].sort((x, y) => x.length - y.length);
  const others = new Set<string>();
  for (const f of a) others.add(f.path);
  for (const f of b) others.add(f.path);
  let count = longest.length + others.size;
  if (others.size > 0) {
    const few = others.size <= 8 ? [...others] : null;
    for (const f of longest) if (few ? few.includes(f.path) : others.has(f.path)) count--;
  }
  counted.set(status, count);
  return count;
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

const folder = <F>(name: string): Folder<F> => ({ name, folders: new Map(), files: [] });

/**
 * The folders of the files, each with its own files in their order. The files are taken by their
 * folder part, looked up only where it changes from the file before (git lists a folder's files
 * together), so the pass costs little beyond reading each path once.
 */
function buildTree<F extends { path: string }>(files: readonly F[]): Folder<F> {
  const top = folder<F>("");
  const byDir = new Map<string, Folder<F>>([["", top]]);
  const place = (dir: string) => {
    // an untracked folder's entry stands in its parent, named by itself
    let at = top;
    for (const part of dir.slice(0, -1).split("/")) {
      let next = at.folders.get(part);
      if (!next) at.folders.set(part, (next = folder(part)));
      at = next;
    }
    byDir.set(dir, at);
    return at;
  };
  let lastDir = "";
  let last = top;
  for (const file of files) {
    const path = file.path;
    const cut = path.lastIndexOf("/", (isFolderEntry(path) ? path.length - 1 : path.length) - 1) + 1;
    if (cut !== lastDir.length || !path.startsWith(lastDir)) {
      lastDir = path.slice(0, cut);
      last = byDir.get(lastDir) ?? place(lastDir);
    }
    last.files.push(file);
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

/** The rows of a file list, made as they are asked for. */
export interface RowsView<R> {
  readonly length: number;
  row(i: number): R;
}

const byPath = (a: { path: string }, b: { path: string }) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

/**
 * The rows of the tree mode: each folder's subfolders by name (compressed chains as one row), each
 * followed by its contents unless its key is in `collapsed`, then its files by path. The folders
 * are laid out at once; a folder's files are sorted and their rows made only when asked for.
 */
export function treeRowsView<F extends { path: string }>(files: readonly F[], collapsed: ReadonlySet<string> = new Set()): RowsView<FileRow<F>> {
  // each part is a folder's row or a folder's files, from its first row on
  const starts: number[] = [];
  const parts: (FileRow<F> | { files: F[]; level: number; sorted: boolean })[] = [];
  let length = 0;
  const walk = (folder: Folder<F>, prefix: string, level: number) => {
    const subs = [...folder.folders.values()].map(compress).sort((a, b) => collator.compare(a.name, b.name));
    for (const sub of subs) {
      const key = prefix + sub.name;
      const closed = collapsed.has(key);
      starts.push(length++);
      parts.push({ kind: "folder", key, name: sub.name, level, collapsed: closed });
      if (!closed) walk(sub, `${key}/`, level + 1);
    }
    if (folder.files.length === 0) return;
    starts.push(length);
    parts.push({ files: folder.files, level, sorted: folder.files.length < 2 });
    length += folder.files.length;
  };
  walk(buildTree(files), "", 0);
  return {
    length,
    row(i) {
      let lo = 0;
      let hi = starts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid] <= i) lo = mid;
        else hi = mid - 1;
      }
      const part = parts[lo];
      if ("kind" in part) return part;
      if (!part.sorted) {
        part.files.sort(byPath);
        part.sorted = true;
      }
      const file = part.files[i - starts[lo]];
      return { kind: "file", key: file.path, file, name: splitPath(file.path).name, level: part.level };
    },
  };
}

/** Every row of the tree mode (see `treeRowsView`). */
export function treeRows<F extends { path: string }>(files: readonly F[], collapsed: ReadonlySet<string> = new Set()): FileRow<F>[] {
  const view = treeRowsView(files, collapsed);
  return Array.from({ length: view.length }, (_, i) => view.row(i));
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
