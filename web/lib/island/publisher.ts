// The main window's side of the island: the status built from the window's live data, and the
// publisher that sends it at most once per 250 ms, only when its content changed.
import { normalizeRoot } from "@/lib/paths";

import { contentKey, type AgentCounts, type IslandStatus, type IslandTask, type IslandWorkspace } from "./status";

export const PUBLISH_MS = 250;
/** A run of the log older than this is not shown as going (a session that ended mid-run left it). */
export const RUN_FRESH_MS = 1_200_000;

/** Run kinds that have their own entry (or none) and are not listed again from the run log. */
const OWN_KINDS = new Set(["ontology", "ontology-schema", "goal-plan", "inbox-run", "link-digest", "task-run"]);

export interface Progress {
  done: number;
  total: number;
}

export interface StatusSources {
  /** The current workspace's root, null without one. */
  root: string | null;
  /** The display name of a workspace root (the known list, else its folder name). */
  nameOf(root: string): string;
  ontology?: Progress | null;
  schema?: Progress | null;
  taskAnalysis?: boolean;
  linkDigest?: Progress | null;
  goalPlanning?: boolean;
  runs?: ReadonlyArray<{ kind: string; status: string; at: string }>;
  runLabel?(kind: string): string;
  /** Task runs of the agent hub in progress in the current workspace. */
  runningTaskRuns?: number;
  /** Decisions of the current workspace waiting for the user. */
  pendingDecisions?: number;
  chats?: ReadonlyArray<{ id: string; running: boolean; wsKey: string; scope?: { label?: string } }>;
  discord?: ReadonlyArray<{ key: string; label: string; phase: "running" | "leaving"; root: string }>;
  terminals?: ReadonlyArray<{ provider: string | null; activity: string }>;
  now: number;
}

function agentCounts(records: StatusSources["terminals"], busyOnly: boolean): AgentCounts {
  const out = { claude: 0, codex: 0 };
  for (const r of records ?? []) {
    if ((r.provider === "claude" || r.provider === "codex") && (!busyOnly || r.activity === "active")) out[r.provider] += 1;
  }
  return out;
}

/** The status of the window's data now (`updatedAt` 0: it is set when published). */
export function buildIslandStatus(src: StatusSources): IslandStatus {
  const current = src.root ? normalizeRoot(src.root) : null;
  const currentName = src.root ? src.nameOf(src.root) : "";
  const background: IslandTask[] = [];
  const withName = (t: IslandTask): IslandTask => (currentName ? { ...t, workspaceName: currentName } : t);
  if (src.root) {
    if (src.ontology) background.push(withName({ key: "ontology", label: "statusbar.bg.ontology", done: src.ontology.done, total: src.ontology.total }));
    if (src.schema) background.push(withName({ key: "schema", label: "statusbar.bg.schema", done: src.schema.done, total: src.schema.total }));
    if (src.taskAnalysis) background.push(withName({ key: "agent", label: "statusbar.bg.agent" }));
    if (src.linkDigest) background.push(withName({ key: "linkDigest", label: "statusbar.bg.linkDigest", done: src.linkDigest.done, total: src.linkDigest.total }));
    if (src.goalPlanning) background.push(withName({ key: "goalPlan", label: "statusbar.bg.goalPlan" }));
    const seen = new Set<string>();
    for (const run of src.runs ?? []) {
      if (run.status !== "running" || OWN_KINDS.has(run.kind) || seen.has(run.kind)) continue;
      const at = Date.parse(run.at);
      if (!Number.isFinite(at) || src.now - at >= RUN_FRESH_MS) continue;
      seen.add(run.kind);
      background.push(withName({ key: `airun-${run.kind}`, label: src.runLabel?.(run.kind) ?? run.kind }));
    }
  }
  const runningTasks = src.root ? Math.max(0, src.runningTaskRuns ?? 0) : 0;
  const pendingDecisions = src.root ? Math.max(0, src.pendingDecisions ?? 0) : 0;

  const runningChats = (src.chats ?? []).filter((c) => c.running);
  const chatTasks: IslandTask[] = runningChats.map((c) => ({
    key: `chat:${c.id}`,
    label: c.scope?.label || "statusbar.bg.agent",
    workspaceName: src.nameOf(c.wsKey),
  }));
  const discord = src.discord ?? [];
  const discordTasks: IslandTask[] = discord.map((d) => ({ key: d.key, label: d.label, phase: d.phase, kind: "discord", workspaceName: src.nameOf(d.root) }));

  const workspaces = new Map<string, IslandWorkspace>();
  const touch = (root: string): IslandWorkspace => {
    const key = normalizeRoot(root);
    let ws = workspaces.get(key);
    if (!ws) workspaces.set(key, (ws = { key, name: src.nameOf(root), runningTasks: 0, pendingDecisions: 0 }));
    return ws;
  };
  if (current && (runningTasks > 0 || background.length > 0 || pendingDecisions > 0)) {
    const ws = touch(src.root!);
    ws.runningTasks += runningTasks + background.length;
    ws.pendingDecisions = pendingDecisions;
  }
  for (const c of runningChats) touch(c.wsKey).runningTasks += 1;
  for (const d of discord) {
    const ws = touch(d.root);
    if (d.phase === "running") ws.runningTasks += 1;
  }

  return {
    tasks: [...discordTasks, ...chatTasks, ...background],
    runningTasks,
    pendingDecisions,
    workspaceName: currentName,
    workspaces: [...workspaces.values()],
    agentSessions: agentCounts(src.terminals, false),
    agentActivity: agentCounts(src.terminals, true),
    updatedAt: 0,
  };
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface StatusPublisher {
  /** Offers the latest built status; published within 250 ms when its content changed. */
  offer(status: IslandStatus): void;
  /** Drops a pending publication (unmounting, or leaving the desktop). */
  stop(): void;
}

/**
 * At most one publication per 250 ms, always of the latest status, and none while the content
 * equals the last published one. The timer is not restarted by later offers.
 */
export function createStatusPublisher(
  publish: (status: IslandStatus) => void,
  now: () => number = Date.now,
  timers: Timers = { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
): StatusPublisher {
  let published: string | null = null;
  let pending: IslandStatus | null = null;
  let timer: unknown = null;
  const fire = () => {
    timer = null;
    const status = pending;
    pending = null;
    if (!status) return;
    const key = contentKey(status);
    if (key === published) return;
    published = key;
    publish({ ...status, updatedAt: now() });
  };
  return {
    offer(status) {
      if (contentKey(status) === published) {
        pending = null;
        return;
      }
      pending = status;
      if (timer === null) timer = timers.setTimeout(fire, PUBLISH_MS);
    },
    stop() {
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
      pending = null;
    },
  };
}
