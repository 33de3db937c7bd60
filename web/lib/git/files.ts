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
 * The number of distinct paths among the conflicted, staged and unstaged files: the back end's
 * count when the status carries one, else counted once for each status read (the views showing
 * it ask for it alike). Each list names a path once, as git's status has one record a path: the
 * count is the longest list's and the others' paths not in it.
 */
export function changedCount(status: Pick<GitStatus, "staged" | "unstaged" | "conflicted" | "changedCount">): number {
  if (typeof status.changedCount === "number") return status.changedCount;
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

const collator = new Intl.Collator();

/** The rows of a file list, made as they are asked for. */
export interface RowsView<R> {
  /** Every row's count (a tree's view walks its folders not yet reached to answer it). */
  readonly length: number;
  /**
   * The count as far as the rows asked for so far tell: exact up to them, each file beyond them
   * one row (the folders there not yet counted). `length` once the last row was asked for.
   */
  readonly soFar?: number;
  /** Row `i`; undefined past the last. */
  row(i: number): R;
}

const byPath = (a: { path: string }, b: { path: string }) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

function sortedByPath<F extends { path: string }>(files: readonly F[]): readonly F[] {
  for (let i = 1; i < files.length; i++) if (files[i - 1].path > files[i].path) return files.slice().sort(byPath);
  return files;
}

/** The end of the run of `sorted` from `from` (up to `hi`) whose paths start with `prefix`: sorted, they are together. */
function runEnd(sorted: readonly { path: string }[], prefix: string, from: number, hi: number): number {
  let lo = from;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid].path.startsWith(prefix)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Where a path's folder part below `at` ends (its "/"), or -1 when the path is an entry of `at` itself (a file, or an untracked folder "name/"). */
function folderCut(path: string, at: number): number {
  const cut = path.indexOf("/", at);
  return cut < 0 || cut === path.length - 1 ? -1 : cut;
}

type Pending<F> =
  | { kind: "open"; prefix: string; lo: number; hi: number; level: number }
  | { kind: "row"; row: FileRow<F> }
  | { kind: "files"; files: F[]; level: number };

/**
 * The rows of the tree mode: each folder's subfolders by name (compressed chains as one row), each
 * followed by its contents unless its key is in `collapsed`, then its files by path. Nothing is
 * grouped up front: with the paths in order (git lists them so; they are sorted once otherwise)
 * each folder is a run of them, so a folder's contents are listed only when its rows are first
 * asked for, its subfolders found by halving, and a folder not yet reached is its files' count.
 */
export function treeRowsView<F extends { path: string }>(files: readonly F[], collapsed: ReadonlySet<string> = new Set()): RowsView<FileRow<F>> {
  const sorted = sortedByPath(files);
  // the rows made so far: each part a folder's row or a run of one folder's files, from its first row on
  const starts: number[] = [];
  const parts: (FileRow<F> | { files: F[]; level: number })[] = [];
  let made = 0;
  // what follows, the next first; and the rows it is counted as
  const todo: Pending<F>[] = [{ kind: "open", prefix: "", lo: 0, hi: sorted.length, level: 0 }];
  let ahead = sorted.length;
  const weight = (p: Pending<F>) => (p.kind === "open" ? p.hi - p.lo : p.kind === "row" ? 1 : p.files.length);

  /** A subfolder's run `lo`..`hi` under `prefix`, merged with its single subfolder while it has no files of its own. */
  const subfolder = (parent: string, prefix: string, lo: number, hi: number) => {
    for (;;) {
      const first = sorted[lo].path;
      const cut = folderCut(first, prefix.length);
      if (cut < 0) break;
      const deeper = first.slice(0, cut + 1);
      const last = sorted[hi - 1].path;
      if (!last.startsWith(deeper) || last.length === deeper.length) break;
      prefix = deeper;
    }
    return { name: prefix.slice(parent.length, -1), prefix, lo, hi };
  };

  const open = (p: Extract<Pending<F>, { kind: "open" }>) => {
    const subs: ReturnType<typeof subfolder>[] = [];
    const own: F[] = [];
    for (let i = p.lo; i < p.hi; ) {
      const path = sorted[i].path;
      const cut = folderCut(path, p.prefix.length);
      if (cut < 0) {
        own.push(sorted[i++]);
        continue;
      }
      const prefix = path.slice(0, cut + 1);
      const end = runEnd(sorted, prefix, i + 1, p.hi);
      subs.push(subfolder(p.prefix, prefix, i, end));
      i = end;
    }
    subs.sort((a, b) => collator.compare(a.name, b.name));
    const next: Pending<F>[] = [];
    for (const sub of subs) {
      const key = sub.prefix.slice(0, -1);
      const closed = collapsed.has(key);
      next.push({ kind: "row", row: { kind: "folder", key, name: sub.name, level: p.level, collapsed: closed } });
      if (!closed) next.push({ kind: "open", prefix: sub.prefix, lo: sub.lo, hi: sub.hi, level: p.level + 1 });
    }
    if (own.length > 0) next.push({ kind: "files", files: own, level: p.level });
    for (let i = next.length - 1; i >= 0; i--) {
      todo.push(next[i]);
      ahead += weight(next[i]);
    }
  };

  /** Makes rows until row `i` is made or there are no more. */
  const grow = (i: number) => {
    while (made <= i && todo.length > 0) {
      const p = todo.pop()!;
      ahead -= weight(p);
      if (p.kind === "open") open(p);
      else {
        starts.push(made);
        parts.push(p.kind === "row" ? p.row : { files: p.files, level: p.level });
        made += weight(p);
      }
    }
  };

  return {
    get length() {
      grow(Infinity);
      return made;
    },
    get soFar() {
      return made + ahead;
    },
    row(i) {
      grow(i);
      if (i >= made || i < 0) return undefined as unknown as FileRow<F>;
      let lo = 0;
      let hi = starts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid] <= i) lo = mid;
        else hi = mid - 1;
      }
      const part = parts[lo];
      if ("kind" in part) return part;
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
