// The permission prompts of every task run in this window, in one queue (oldest first): each tool
// request of an agent in "ask" mode waits here until the user allows or denies it; one that waits
// ten minutes is denied, and a failing run's prompts are denied at once. The queue lives on the
// page's global object, so that every bundle loaded into the window shares the one queue.
import type { CliPermissionDecision, CliPermissionRequest } from "@/lib/ai";

import { promptDetail, RUN_TEXTS } from "./rules";

export const PERMISSION_TIMEOUT_MS = 600_000;

export interface PermissionPrompt {
  id: string;
  taskId: string;
  title: string;
  toolName: string;
  detail?: string;
  cwd: string;
  createdAt: number;
}

interface Waiting {
  prompt: PermissionPrompt;
  resolve: (decision: CliPermissionDecision) => void;
  timer: ReturnType<typeof setTimeout>;
}

interface Queue {
  waiting: Map<string, Waiting>;
  listeners: Set<() => void>;
  snapshot: readonly PermissionPrompt[];
}

const QUEUE = Symbol.for("orvane.task-permission-prompts");
const queue: Queue = ((globalThis as Record<symbol, Queue | undefined>)[QUEUE] ??= { waiting: new Map(), listeners: new Set(), snapshot: [] });
const { waiting, listeners } = queue;

function changed(): void {
  queue.snapshot = [...waiting.values()].map((w) => w.prompt);
  for (const l of [...listeners]) l();
}

function settle(id: string, decision: CliPermissionDecision): boolean {
  const w = waiting.get(id);
  if (!w) return false;
  clearTimeout(w.timer);
  waiting.delete(id);
  changed();
  w.resolve(decision);
  return true;
}

/** Queues a tool request of a task's run; resolves with the user's answer (or the denial after ten minutes). */
export function askPermission(
  taskId: string,
  title: string,
  cwd: string,
  request: CliPermissionRequest,
  now: number = Date.now(),
): Promise<CliPermissionDecision> {
  const id = crypto.randomUUID();
  const detail = promptDetail(request.input);
  const prompt: PermissionPrompt = { id, taskId, title, toolName: request.toolName, ...(detail ? { detail } : {}), cwd, createdAt: now };
  return new Promise((resolve) => {
    const timer = setTimeout(() => settle(id, { behavior: "deny", message: RUN_TEXTS.unanswered }), PERMISSION_TIMEOUT_MS);
    waiting.set(id, { prompt, resolve, timer });
    changed();
  });
}

/** The user's answer to a prompt; false when it no longer waits. */
export function answerPermission(id: string, allow: boolean): boolean {
  const w = waiting.get(id);
  if (!w) return false;
  return settle(id, allow ? { behavior: "allow" } : { behavior: "deny" });
}

/** Denies every prompt of a task (its run failed or stopped). */
export function denyTaskPermissions(taskId: string, message: string = RUN_TEXTS.denied): void {
  for (const [id, w] of [...waiting]) if (w.prompt.taskId === taskId) settle(id, { behavior: "deny", message });
}

/** The waiting prompts, oldest first (the same array until the queue changes). */
export const pendingPermissions = (): readonly PermissionPrompt[] => queue.snapshot;

export function subscribePermissions(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
