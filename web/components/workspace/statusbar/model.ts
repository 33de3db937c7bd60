// The status bar's inputs and the texts and levels derived from them; no rendering here.

/** One piece of background work; `done`/`total` give its progress when known. */
export interface BackgroundTask {
  key: string;
  label: string;
  done?: number;
  total?: number;
}

/** A run of the AI run log as the status bar sees it. */
export interface AiRunSummary {
  kind: string;
  /** The run kind's label. */
  label: string;
  running: boolean;
  startedAt: number;
}

export interface Progress {
  done?: number;
  total?: number;
}

/** The kinds of AI runs that have their own background entries (or none). */
const OWN_ENTRY_KINDS: ReadonlySet<string> = new Set(["ontology", "ontology-schema", "goal-plan", "inbox-run", "link-digest", "task-run"]);
/** A run older than this no longer counts as background work. */
export const STALE_RUN_MS = 1_200_000;

/**
 * The background task list: the extractions, the agent hub's analysis, the link digest and goal
 * planning while they run, then one entry per other kind of AI run that is running and started
 * less than 20 minutes ago.
 */
export function collectBackgroundTasks(
  input: {
    ontology?: Progress | null;
    schema?: Progress | null;
    agentAnalysing?: boolean;
    linkDigest?: Progress | null;
    goalPlanning?: boolean;
    aiRuns?: readonly AiRunSummary[];
    now?: number;
  },
  t: (key: string) => string,
): BackgroundTask[] {
  const out: BackgroundTask[] = [];
  const withProgress = (key: string, label: string, p: Progress) => out.push({ key, label, done: p.done, total: p.total });
  if (input.ontology) withProgress("ontology", t("statusbar.bg.ontology"), input.ontology);
  if (input.schema) withProgress("schema", t("statusbar.bg.schema"), input.schema);
  if (input.agentAnalysing) out.push({ key: "agent", label: t("statusbar.bg.agent") });
  if (input.linkDigest) withProgress("linkDigest", t("statusbar.bg.linkDigest"), input.linkDigest);
  if (input.goalPlanning) out.push({ key: "goalPlan", label: t("statusbar.bg.goalPlan") });
  const now = input.now ?? Date.now();
  const seen = new Set<string>();
  for (const run of input.aiRuns ?? []) {
    if (!run.running || OWN_ENTRY_KINDS.has(run.kind) || seen.has(run.kind)) continue;
    if (!(now - run.startedAt < STALE_RUN_MS)) continue;
    seen.add(run.kind);
    out.push({ key: `run:${run.kind}`, label: run.label });
  }
  return out;
}

/** "<label>" or "<label> <done>/<total>" when a total above 0 is known. */
export function taskChipLabel(task: BackgroundTask): string {
  if (typeof task.total === "number" && task.total > 0) return `${task.label} ${task.done ?? 0}/${task.total}`;
  return task.label;
}

export interface GitInfo {
  isRepo: boolean;
  branch?: string | null;
  dirty?: boolean;
  ahead?: number;
  behind?: number;
  remote?: string | null;
}

export interface PullRequestCount {
  provider?: string | null;
  count?: number | null;
}

/** The branch chip: branch ("detached" when empty) and the ahead/behind arrows that are not zero. */
export function gitChipParts(git: GitInfo): { branch: string; arrows: string } {
  const arrows: string[] = [];
  if (git.ahead) arrows.push(`↑${git.ahead}`);
  if (git.behind) arrows.push(`↓${git.behind}`);
  return { branch: git.branch || "detached", arrows: arrows.join(" ") };
}

export function gitChipTitle(git: GitInfo): string {
  return `${git.remote || "git"} — Git tree (commit graph)`;
}

/** "PR <count>" ("MR" for GitLab), "–" for an unknown count. */
export function pullRequestChipText(pr: PullRequestCount): { label: string; count: string } {
  const label = pr.provider === "gitlab" ? "MR" : "PR";
  return { label, count: typeof pr.count === "number" ? String(pr.count) : "–" };
}

export type Level = "ok" | "warn" | "danger";

/** A count chip's text: the count, or "–" when its query failed. */
export function countText(count: number | null | undefined): string {
  return typeof count === "number" ? String(count) : "–";
}

// --- System statistics ---

export interface SystemStats {
  memUsedBytes?: number | null;
  memTotalBytes?: number | null;
  gpuUtilPercent?: number | null;
}

export function loadLevel(pct: number): Level {
  return pct >= 90 ? "danger" : pct >= 70 ? "warn" : "ok";
}

export function memoryPercent(s: SystemStats): number | null {
  const used = s.memUsedBytes;
  const total = s.memTotalBytes;
  if (typeof used !== "number" || typeof total !== "number" || !(total > 0)) return null;
  return Math.round((used / total) * 100);
}

export function gpuPercent(s: SystemStats): number | null {
  return typeof s.gpuUtilPercent === "number" && Number.isFinite(s.gpuUtilPercent) ? Math.round(s.gpuUtilPercent) : null;
}

/** Bytes as "<n> GB" with one decimal (MB below a gigabyte). */
export function formatBytes(bytes: number): string {
  const gb = bytes / 1024 ** 3;
  if (gb >= 1) return `${gb.toFixed(1)} GB`;
  return `${Math.round(bytes / 1024 ** 2)} MB`;
}

// --- Agent usage ---

/** One usage window of a provider: utilisation in percent, its length and when it resets. */
export interface UsageWindow {
  utilization?: number | null;
  windowMinutes?: number | null;
  resetsAt?: number | null;
}

export interface ProviderUsage {
  /** The CLI is installed. */
  installed: boolean;
  /** Usage data, when fetched. */
  primary?: UsageWindow | null;
  secondary?: UsageWindow | null;
  /** Sessions of this provider running now. */
  runningSessions?: number;
  /** When the usage was last fetched (ms since the epoch). */
  fetchedAt?: number | null;
  account?: string | null;
  /** "max", "pro" or as the provider gives it. */
  plan?: string | null;
  /** Why no usage is known. */
  error?: "tokenExpired" | "failed" | null;
  /** The provider's usage page (a setting). */
  usageUrl?: string | null;
}

/** "Max", "Pro", or the plan as given. */
export function planLabel(plan: string | null | undefined): string | null {
  if (!plan) return null;
  const p = plan.toLowerCase();
  if (p.includes("max")) return "Max";
  if (p.includes("pro")) return "Pro";
  return plan;
}

/** 100 − the rounded utilisation, clamped to 0..100; null when unknown. */
export function percentLeft(w: UsageWindow | null | undefined): number | null {
  const u = w?.utilization;
  if (typeof u !== "number" || !Number.isFinite(u)) return null;
  return Math.min(100, Math.max(0, 100 - Math.round(u)));
}

export function usageLevel(left: number | null): Level {
  if (left == null) return "ok";
  return left <= 10 ? "danger" : left <= 30 ? "warn" : "ok";
}

/** A window's length as whole days ("d"), else whole hours ("h"), else minutes ("m"); null when unknown. */
export function windowLabel(minutes: number | null | undefined): string | null {
  if (typeof minutes !== "number" || !(minutes > 0)) return null;
  if (minutes % 1440 === 0) return `${minutes / 1440}d`;
  if (minutes % 60 === 0) return `${minutes / 60}h`;
  return `${minutes}m`;
}

/** Time until a reset: whole days, else hours and minutes, else minutes (at least 1). */
export function resetText(ms: number): string {
  const minutes = Math.max(1, Math.ceil(ms / 60_000));
  if (minutes >= 1440) return `${Math.floor(minutes / 1440)}d`;
  if (minutes >= 60) {
    const m = minutes % 60;
    return m ? `${Math.floor(minutes / 60)}h ${m}m` : `${minutes / 60}h`;
  }
  return `${minutes}m`;
}

export function hasUsageData(u: ProviderUsage | null | undefined): boolean {
  return !!u && (u.primary != null || u.secondary != null);
}

/** Whether a provider's chip shows: installed with usage data, or a session of it running. */
export function usageChipVisible(u: ProviderUsage | null | undefined): boolean {
  return !!u && ((u.installed && hasUsageData(u)) || (u.runningSessions ?? 0) > 0);
}

const pctText = (left: number | null) => (left == null ? "—" : String(left));

/** "80% 5h · 60% W" */
export function claudeChipText(u: ProviderUsage): string {
  return `${pctText(percentLeft(u.primary))}% 5h · ${pctText(percentLeft(u.secondary))}% W`;
}

/** "<pct>% <reset or window label> · <pct>% <…>" */
export function codexChipText(u: ProviderUsage, now: number, t: (key: string) => string): string {
  const part = (w: UsageWindow | null | undefined, fallbackKey: string) => {
    const when =
      typeof w?.resetsAt === "number" && w.resetsAt > now ? resetText(w.resetsAt - now) : (windowLabel(w?.windowMinutes) ?? t(fallbackKey));
    return `${pctText(percentLeft(w))}% ${when}`;
  };
  return `${part(u.primary, "statusbar.codex.primary")} · ${part(u.secondary, "statusbar.codex.secondary")}`;
}

// --- Visibility ---

/**
 * The status bar is left out entirely when it would summarise nothing: off the desktop, with no
 * git repository, no usage chip, no chat toggle, no background task, no decision to answer and
 * no running task.
 */
export function statusBarVisible(s: {
  isDesktop: boolean;
  isRepo: boolean;
  usageChip: boolean;
  chatToggle: boolean;
  backgroundTasks: number;
  decisionsAwaiting: number;
  runningTasks: number;
}): boolean {
  return s.isDesktop || s.isRepo || s.usageChip || s.chatToggle || s.backgroundTasks > 0 || s.decisionsAwaiting > 0 || s.runningTasks > 0;
}

export interface DecisionSummary {
  status: string;
  report?: unknown;
}

export function decisionsAwaiting(decisions: readonly DecisionSummary[] | undefined): number {
  return (decisions ?? []).filter((d) => d.status === "pending" && (d.report == null || d.report === "")).length;
}

export function runningTaskCount(logs: readonly { status: string }[] | undefined): number {
  return (logs ?? []).filter((l) => l.status === "running").length;
}
