// Whether a new terminal in a folder should start in its own git worktree: the request the prompt
// shows (a generated name, path and branch; the repository's worktrees), the custom-name rule, the
// decision itself and the one prompt that may be open at a time.
import type { TerminalWorktree, TerminalWorktreeClient } from "./gitSource";

export interface WorktreeChoice {
  path: string;
  cwd: string;
  name: string;
  branch: string;
  isMain: boolean;
  isCurrent: boolean;
  locked: boolean;
}

export interface WorktreeRequest {
  sourceCwd: string;
  repoRoot: string;
  name: string;
  worktreePath: string;
  worktreeCwd: string;
  branch: string;
  terminalCount: number;
  worktrees: WorktreeChoice[];
}

export const CANCELLED = "cancelled" as const;
export type WorktreeAnswer = string | typeof CANCELLED;

const slashed = (p: string) => p.replace(/\\/g, "/");
const trimEnd = (p: string) => (p.length > 1 ? p.replace(/[\\/]+$/, "") : p);
/** Folders compare with "\\" as "/", without trailing separators, their case kept. */
export const sameFolder = (a: string, b: string) => trimEnd(slashed(a)) === trimEnd(slashed(b));

const lastName = (p: string) => slashed(p).split("/").filter(Boolean).pop() ?? "";

/** `folder` relative to `root` ("" when it is the root or lies outside it). */
function relativeTo(root: string, folder: string): string {
  const r = trimEnd(slashed(root));
  const f = trimEnd(slashed(folder));
  if (f === r) return "";
  const prefix = r.endsWith("/") ? r : r + "/";
  return f.startsWith(prefix) ? f.slice(prefix.length) : "";
}

function joinPath(base: string, rel: string): string {
  if (!rel) return base;
  const sep = base.includes("\\") ? "\\" : "/";
  return trimEnd(base) + sep + (sep === "\\" ? rel.replace(/\//g, "\\") : rel);
}

/** The stamp of a generated name: "YYYYMMDD-HHMMSS.mmm" in UTC. */
export function nameStamp(now: Date): string {
  return now.toISOString().replace(/[-:]/g, "").replace("T", "-").replace("Z", "");
}

/** Where a worktree named `name` goes: beside the repository, as "<repo>-terminal-<name>". */
export function worktreeTargets(repoRoot: string, sourceCwd: string, name: string) {
  const sep = repoRoot.includes("\\") ? "\\" : "/";
  const root = trimEnd(repoRoot);
  const at = root.lastIndexOf(sep);
  const repoName = (at < 0 ? root : root.slice(at + 1)) || "repo";
  const leaf = `${repoName}-terminal-${name}`;
  const worktreePath = at < 0 ? leaf : root.slice(0, at) + sep + leaf;
  return { name, worktreePath, worktreeCwd: joinPath(worktreePath, relativeTo(repoRoot, sourceCwd)), branch: `terminal/${name}` };
}

export function buildWorktreeRequest(folder: string, n: number, list: TerminalWorktree[], now: Date): WorktreeRequest {
  const current = list.find((w) => w.isCurrent);
  const repoRoot = current?.path ?? folder;
  const rel = relativeTo(repoRoot, folder);
  const ordered = current ? [current, ...list.filter((w) => w !== current)] : list;
  const name = `${Math.max(2, n + 1)}-${nameStamp(now)}`;
  return {
    sourceCwd: folder,
    repoRoot,
    ...worktreeTargets(repoRoot, folder, name),
    terminalCount: n,
    worktrees: ordered.map((w) => ({
      path: w.path,
      cwd: joinPath(w.path, rel),
      name: lastName(w.path),
      branch: w.branch,
      isMain: w.isMain,
      isCurrent: w.isCurrent,
      locked: w.locked,
    })),
  };
}

/** A typed worktree name made safe as a folder and branch name; "" when nothing is left. */
export function normaliseWorktreeName(raw: string): string {
  let s = raw.normalize("NFKC");
  s = Array.from(s, (ch) => {
    const c = ch.codePointAt(0)!;
    return c <= 32 || c === 127 || '~^:?*[]\\/"<>|'.includes(ch) ? "-" : ch;
  }).join("");
  s = s
    .trim()
    .replace(/-+/g, "-")
    .replace(/\.{2,}/g, "-")
    .replace(/-+/g, "-")
    .replace(/^[-.]+|[-.]+$/g, "")
    .replace(/\.lock$/i, "-lock");
  return s.slice(0, 64).replace(/[-.]+$/, "");
}

/** The worktree the prompt focuses first: the one at the source folder, else the current, main, first. */
export function defaultChoice(req: WorktreeRequest): WorktreeChoice | undefined {
  const w = req.worktrees;
  return w.find((x) => sameFolder(x.cwd, req.sourceCwd)) ?? w.find((x) => x.isCurrent) ?? w.find((x) => x.isMain) ?? w[0];
}

// ---- the one open prompt ----

export interface PendingPrompt {
  request: WorktreeRequest;
  answer(value: WorktreeAnswer): void;
}

let pending: PendingPrompt | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

export const worktreePrompt = {
  current: () => pending,
  subscribe(l: () => void) {
    listeners.add(l);
    return () => void listeners.delete(l);
  },
  /** Shows the prompt; a second request while one is open answers "cancelled" at once. */
  ask(request: WorktreeRequest): Promise<WorktreeAnswer> {
    if (pending) return Promise.resolve(CANCELLED);
    return new Promise((resolve) => {
      pending = {
        request,
        answer(value) {
          if (pending?.request !== request) return;
          pending = null;
          notify();
          resolve(value);
        },
      };
      notify();
    });
  },
};

export interface DecisionDeps {
  client(folder: string): Pick<TerminalWorktreeClient, "getInfo" | "listWorktrees">;
  ask(request: WorktreeRequest): Promise<WorktreeAnswer>;
  now?(): Date;
}

/**
 * The folder a new terminal at `folder` starts in, with `n` terminals already there: the folder
 * itself outside a repository (or on any error) and for the first terminal of a repository with
 * one worktree; otherwise what the user chooses in the prompt.
 */
export async function decideWorktree(folder: string, n: number, deps: DecisionDeps): Promise<WorktreeAnswer> {
  let list: TerminalWorktree[];
  try {
    const client = deps.client(folder);
    const info = await client.getInfo();
    if (!info.isRepo) return folder;
    list = await client.listWorktrees();
  } catch {
    return folder;
  }
  if (n === 0 && list.length < 2) return folder;
  return deps.ask(buildWorktreeRequest(folder, n, list, deps.now?.() ?? new Date()));
}

/** Creates the request's worktree; answers its folder, or the error text to show ("" = the unknown-error text). */
export async function createRequestedWorktree(
  client: Pick<TerminalWorktreeClient, "addWorktree">,
  req: Pick<WorktreeRequest, "worktreePath" | "branch" | "worktreeCwd">,
): Promise<{ cwd: string } | { error: string }> {
  try {
    const r = await client.addWorktree(req.worktreePath, req.branch, true);
    return r.ok ? { cwd: req.worktreeCwd } : { error: (r.output ?? "").trim() };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e ?? "") };
  }
}
