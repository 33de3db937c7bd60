// Code tasks of the agent hub in their own git worktree: a branch and a hidden sibling folder
// per task, reused when the task runs again, and removed again once its work has landed.
import { gitClientFor, type GitClient } from "./client";
import type { PullRequest } from "./types";

export type TaskPhase =
  | "provisioning"
  | "running"
  | "pr-creating"
  | "reviewing"
  | "changes-requested"
  | "merge-ready"
  | "merged"
  | "cleaning"
  | "complete"
  | "failed";

export const TASK_PHASES: readonly TaskPhase[] = [
  "provisioning",
  "running",
  "pr-creating",
  "reviewing",
  "changes-requested",
  "merge-ready",
  "merged",
  "cleaning",
  "complete",
  "failed",
];

export interface TaskExecution {
  phase: TaskPhase;
  repoRoot: string;
  worktreePath?: string;
  branch?: string;
  sessionId?: string;
  prNumber?: number;
  prUrl?: string;
  reviewSummary?: string;
  reviewAttempts?: number;
  error?: string;
  updatedAt: number;
}

export interface TaskWorktree {
  repoRoot: string;
  worktreePath: string;
  branch: string;
  reused: boolean;
}

export const TASK_MESSAGES = {
  notRepo: "코드 작업 폴더가 Git 저장소가 아닙니다.",
  dirty: "원본 Git 작업 폴더에 커밋되지 않은 변경이 있어 실행을 중단했습니다.",
  pathTaken: "기존 worktree 경로가 다른 브랜치에서 사용 중입니다.",
  branchOnMain: "태스크 브랜치가 main worktree에서 사용 중입니다.",
  addFailed: "worktree 생성에 실패했습니다.",
  noPath: "정리할 worktree 경로가 없습니다.",
  mainOrCurrent: "main/current worktree는 정리할 수 없습니다.",
  worktreeDirty: "worktree에 커밋되지 않은 변경이 있어 자동 정리를 중단했습니다.",
  removeFailed: "worktree 정리에 실패했습니다.",
} as const;

/** The task id lower-cased with only a–z and 0–9 kept, at most 10 characters; "task" when nothing is left. */
export function taskShortId(id: string): string {
  return (
    id
      .toLowerCase()
      .replace(/[^a-z0-9]/g, "")
      .slice(0, 10) || "task"
  );
}

/** The title as a branch word: NFKD, lower-cased, other runs as "-", trimmed of "-", 32 characters; "code-task" when empty. */
export function taskSlug(title: string): string {
  const slug = title
    .normalize("NFKD")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 32);
  return slug || "code-task";
}

export function taskBranch(task: { id: string; title: string }): string {
  return `feat/${taskSlug(task.title)}-${taskShortId(task.id)}`;
}

/** A hidden sibling folder of the repository: <parent>/.<name>-orvane-<short id>. */
export function taskWorktreePath(repoRoot: string, taskId: string): string {
  const root = repoRoot.replace(/[\\/]+$/, "");
  const sep = root.includes("\\") && !root.includes("/") ? "\\" : "/";
  const cut = Math.max(root.lastIndexOf("/"), root.lastIndexOf("\\"));
  const parent = cut < 0 ? "." : root.slice(0, cut);
  const name = root.slice(cut + 1).replace(/[^A-Za-z0-9._-]/g, "-");
  return `${parent}${sep}.${name}-orvane-${taskShortId(taskId)}`;
}

/** The task's worktree: the one it already has, or a new one on a new branch. */
export async function prepareTaskWorktree(
  repoRoot: string,
  task: { id: string; title: string },
  execution?: TaskExecution | null,
  client: GitClient = gitClientFor(repoRoot),
): Promise<TaskWorktree> {
  const info = await client.getInfo();
  if (!info.isRepo) throw new Error(TASK_MESSAGES.notRepo);
  if (info.dirty) throw new Error(TASK_MESSAGES.dirty);
  const branch = execution?.branch || taskBranch(task);
  const path = execution?.worktreePath || taskWorktreePath(repoRoot, task.id);
  const worktrees = await client.listWorktrees();
  const atPath = worktrees.find((w) => w.path === path);
  if (atPath) {
    if (atPath.isMain || atPath.branch !== branch) throw new Error(TASK_MESSAGES.pathTaken);
    return { repoRoot, worktreePath: path, branch, reused: true };
  }
  const onBranch = worktrees.find((w) => w.branch === branch);
  if (onBranch) {
    if (onBranch.isMain) throw new Error(TASK_MESSAGES.branchOnMain);
    return { repoRoot, worktreePath: onBranch.path, branch, reused: true };
  }
  const added = await client.addWorktree(path, branch, true);
  if (!added.ok) throw new Error(added.output || TASK_MESSAGES.addFailed);
  return { repoRoot, worktreePath: path, branch, reused: false };
}

/** The first request whose head branch is exactly `branch`. */
export function findPrForBranch(items: readonly PullRequest[], branch: string): PullRequest | undefined {
  return items.find((pr) => pr.headBranch === branch);
}

/** Removes the task's worktree unless it holds uncommitted work; a path that is no longer a worktree is done. */
export async function cleanupTaskWorktree(
  execution: Pick<TaskExecution, "repoRoot" | "worktreePath">,
  client: GitClient = gitClientFor(execution.repoRoot),
  worktreeClient?: GitClient,
): Promise<void> {
  const path = execution.worktreePath;
  if (!path) throw new Error(TASK_MESSAGES.noPath);
  const entry = (await client.listWorktrees()).find((w) => w.path === path);
  if (!entry) return;
  if (entry.isMain || entry.isCurrent) throw new Error(TASK_MESSAGES.mainOrCurrent);
  const info = await (worktreeClient ?? gitClientFor(path)).getInfo();
  if (info.dirty) throw new Error(TASK_MESSAGES.worktreeDirty);
  const removed = await client.removeWorktree(path, false);
  if (!removed.ok) throw new Error(removed.output || TASK_MESSAGES.removeFailed);
}
