// The island status record: what the main window publishes and the island shows. The back end
// keeps and forwards it untouched, so every reader applies the same rules to what arrives.

export interface IslandTask {
  key: string;
  label: string;
  done?: number;
  total?: number;
  phase?: "running" | "leaving";
  kind?: "discord";
  workspaceName?: string;
}

export interface IslandWorkspace {
  key: string;
  name: string;
  runningTasks: number;
  pendingDecisions: number;
}

export interface AgentCounts {
  claude: number;
  codex: number;
}

export interface IslandStatus {
  tasks: IslandTask[];
  runningTasks: number;
  pendingDecisions: number;
  workspaceName: string;
  workspaces: IslandWorkspace[];
  agentSessions: AgentCounts;
  agentActivity: AgentCounts;
  updatedAt: number;
}

export const EMPTY_STATUS: IslandStatus = {
  tasks: [],
  runningTasks: 0,
  pendingDecisions: 0,
  workspaceName: "",
  workspaces: [],
  agentSessions: { claude: 0, codex: 0 },
  agentActivity: { claude: 0, codex: 0 },
  updatedAt: 0,
};

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const numberOr0 = (v: unknown): number => (typeof v === "number" ? v : 0);
const isNumber = (v: unknown): v is number => typeof v === "number";

function readTask(v: unknown): IslandTask | null {
  if (!isObject(v) || typeof v.key !== "string" || typeof v.label !== "string") return null;
  const task: IslandTask = { key: v.key, label: v.label };
  if (isNumber(v.done)) task.done = v.done;
  if (isNumber(v.total)) task.total = v.total;
  if (v.phase === "running" || v.phase === "leaving") task.phase = v.phase;
  if (v.kind === "discord") task.kind = "discord";
  if (typeof v.workspaceName === "string") task.workspaceName = v.workspaceName;
  return task;
}

function readWorkspace(v: unknown): IslandWorkspace | null {
  if (!isObject(v) || typeof v.key !== "string" || typeof v.name !== "string") return null;
  return { key: v.key, name: v.name, runningTasks: numberOr0(v.runningTasks), pendingDecisions: numberOr0(v.pendingDecisions) };
}

/** A finite number floored and kept at 0 or more; anything else 0. */
function count(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? Math.max(0, Math.floor(v)) : 0;
}

function readCounts(v: unknown): AgentCounts {
  const o = isObject(v) ? v : {};
  return { claude: count(o.claude), codex: count(o.codex) };
}

const listOf = <T>(v: unknown, read: (x: unknown) => T | null): T[] =>
  Array.isArray(v) ? v.map(read).filter((x): x is T => x !== null) : [];

/** The record in `raw`, its fields read by the rules above; null when `raw` is not an object at all. */
export function readIslandStatus(raw: unknown): IslandStatus | null {
  if (!isObject(raw)) return null;
  return {
    tasks: listOf(raw.tasks, readTask),
    runningTasks: numberOr0(raw.runningTasks),
    pendingDecisions: numberOr0(raw.pendingDecisions),
    workspaceName: typeof raw.workspaceName === "string" ? raw.workspaceName : "",
    workspaces: listOf(raw.workspaces, readWorkspace),
    agentSessions: readCounts(raw.agentSessions),
    agentActivity: readCounts(raw.agentActivity),
    updatedAt: numberOr0(raw.updatedAt),
  };
}

/** Something is going on: a task, a task run or a decision waiting. */
export function isActive(status: IslandStatus): boolean {
  return status.tasks.length > 0 || status.runningTasks > 0 || status.pendingDecisions > 0;
}

/** Whether the first task is a Discord relay's. */
export function discordFirst(status: IslandStatus): boolean {
  return status.tasks[0]?.kind === "discord";
}

/** The record's content without its publication time, as JSON text (for comparing two records). */
export function contentKey(status: IslandStatus): string {
  return JSON.stringify({ ...status, updatedAt: 0 });
}

/** The island's brand text: the build's setting, else "ORVANE". */
export function brandText(setting: string | undefined = process.env.NEXT_PUBLIC_ORVANE_BRAND): string {
  const text = setting?.trim();
  return text ? text : "ORVANE";
}

/** The progress line under the bar: null when hidden, "indet" without any total, else 0..100. */
export function progressOf(status: IslandStatus): number | "indet" | null {
  const going = status.tasks.filter((t) => t.phase !== "leaving");
  if (going.length === 0 && status.runningTasks <= 0) return null;
  const counted = going.filter((t) => (t.total ?? 0) > 0);
  if (counted.length === 0) return "indet";
  const done = counted.reduce((s, t) => s + (t.done ?? 0), 0);
  const total = counted.reduce((s, t) => s + (t.total ?? 0), 0);
  return Math.min(100, Math.max(0, Math.round((done / total) * 100)));
}
