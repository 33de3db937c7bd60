// The hub's background task runs put together: the pipeline's host over the settings, the
// workspace's folders, git and the run logs; the runner provided to the hub; the pull-request
// watcher (at open and every minute on the desktop); and the automatic start of proposed tasks.
import {
  type AgentTask,
  type FolderCandidate,
  FILES_READ,
  TASKS_CHANGED,
  createTaskPipeline,
  currentModel,
  memberOf,
  nextAutoStart,
  provideTaskRunner,
  readTasks,
  type TaskHost,
  type TaskPipeline,
  type TaskProfile,
  type TeamMember,
} from "@/lib/agents";
import { dispatchStoreChange, isDesktop, subscribeStoreChange } from "@/lib/client";
import { cleanupTaskWorktree, gitClientFor, prepareTaskWorktree, taskRunLogHolder, type TaskExecution } from "@/lib/git";
import {
  agentSettings,
  approvalModeOf,
  callSettings,
  codeTaskSettings,
  isCliProvider,
  isUsableProfile,
  readAiSettings,
  readSettingsSlice,
  selectedProfile,
} from "@/lib/settings";
import { base64ToText, getWorkspaceApi, registerWorkspaceSync, workspaceSnapshot } from "@/lib/workspace";

export const PR_WATCH_INTERVAL_MS = 60_000;

async function exists(folder: string, name: string): Promise<boolean> {
  const api = getWorkspaceApi(folder);
  try {
    if (api.readFileRange) await api.readFileRange(name, 0, 1);
    else await api.readFileData(name);
    return true;
  } catch {
    return false;
  }
}

async function filesOf(folder: string): Promise<Set<string>> {
  const found = await Promise.all(FILES_READ.map(async (name) => ((await exists(folder, name)) ? name : null)));
  return new Set(found.filter((n): n is string => n != null));
}

function profileOf(root: string, task: AgentTask, member: TeamMember | null): TaskProfile | null {
  const s = readAiSettings(root);
  const wanted = [task.aiProfileId, member?.aiProfileId].find((id) => id && s.profiles.some((p) => p.id === id));
  const p = (wanted && s.profiles.find((q) => q.id === wanted)) || selectedProfile(s);
  if (!p || !p.provider || !isUsableProfile(p)) return null;
  return { id: p.id, label: p.name, approval: approvalModeOf(p), settings: { ...callSettings(s, p.id), provider: p.provider } };
}

export const taskHost: TaskHost = {
  isDesktop,
  now: () => Date.now(),
  profile: profileOf,
  options(root) {
    const code = readSettingsSlice(root, codeTaskSettings);
    const agent = readSettingsSlice(root, agentSettings);
    return {
      ...(code.codeTaskFolder ? { codeTaskFolder: code.codeTaskFolder } : {}),
      autoCreatePrOnTaskDone: code.autoCreatePrOnTaskDone,
      masterMemoryEnabled: agent.masterMemoryEnabled,
      masterMemoryCompactContext: agent.masterMemoryCompactContext,
      ...(agent.masterAgentPersona ? { masterPersona: agent.masterAgentPersona } : {}),
    };
  },
  async folders(root) {
    const listed = workspaceSnapshot().folders;
    const all = listed.some((f) => f.root === root) ? listed : [{ root, name: root.split(/[\\/]/).pop() ?? root }, ...listed];
    const ordered = [...all.filter((f) => f.root === root), ...all.filter((f) => f.root !== root)];
    return Promise.all(
      ordered.map(async (f): Promise<FolderCandidate> => ({ root: f.root, name: f.name, main: f.root === root, files: await filesOf(f.root) })),
    );
  },
  async folderInfo(folder) {
    const files = await filesOf(folder);
    let scripts: Record<string, unknown> | null = null;
    if (files.has("package.json")) {
      try {
        const pkg = JSON.parse(base64ToText((await getWorkspaceApi(folder).readFileData("package.json")).base64)) as { scripts?: unknown };
        if (typeof pkg.scripts === "object" && pkg.scripts !== null) scripts = pkg.scripts as Record<string, unknown>;
      } catch {
        scripts = null;
      }
    }
    return { files, scripts };
  },
  async noteTitles(root) {
    return (await getWorkspaceApi(root).listNotes()).slice(0, 20).map((n) => n.name);
  },
  git: {
    prepare: (repoRoot, task, execution) => prepareTaskWorktree(repoRoot, task, execution as TaskExecution | null | undefined),
    async status(folder) {
      const s = await gitClientFor(folder).getStatus();
      return { staged: s.staged.map((f) => f.path), unstaged: s.unstaged.map((f) => f.path), conflicted: s.conflicted.map((f) => f.path) };
    },
    stage: (folder, paths) => gitClientFor(folder).stage(paths),
    commit: (folder, message) => gitClientFor(folder).commit(message, false),
    push: (folder) => gitClientFor(folder).push(),
    prList: async (folder) => (await gitClientFor(folder).getPrList()).items.map((p) => ({ number: p.number, headBranch: p.headBranch, url: p.url })),
    createPr: (folder, title, body) => gitClientFor(folder).createPr(title, body),
    async prContext(folder) {
      const c = await gitClientFor(folder).getPrContext();
      return { baseBranch: c.baseBranch, commits: c.commits, diffStat: c.diffStat, diff: c.diff };
    },
    prState: (folder, number) => gitClientFor(folder).getPrState(number),
    cleanup: (execution) => cleanupTaskWorktree(execution),
  },
  logs: (root) => taskRunLogHolder(root),
  // looked up for each run: the provider registers after this module loads
  get model() {
    return currentModel();
  },
};

export const taskPipeline: TaskPipeline = createTaskPipeline(taskHost);

// ---------------------------------------------------------------------------------------------
// the automatic start

const queued = new Set<string>();
export const TASK_QUEUE_CHANGED = "orvane:agent-task-queue-changed";

/** Queues a proposed task to start as soon as no other proposed task runs (an accepted card, a confirmed focus plan). */
export function queueTaskStart(root: string, taskId: string): void {
  queued.add(taskId);
  dispatchStoreChange(TASK_QUEUE_CHANGED, root);
}

function canRun(root: string, task: AgentTask): boolean {
  const p = profileOf(root, task, memberOf(root, task));
  return isDesktop() && p != null && isCliProvider(p.settings.provider);
}

function startNext(root: string): void {
  const autoRun = readSettingsSlice(root, agentSettings).agentTaskAutoRun;
  const tasks = readTasks(root);
  for (const id of queued) {
    const t = tasks.find((x) => x.id === id);
    if (!t || t.status !== "todo") queued.delete(id);
  }
  const next = nextAutoStart(tasks, taskPipeline.running(), { autoRun, queued, canRun: (t) => canRun(root, t) });
  if (!next) return;
  queued.delete(next.id);
  void taskPipeline.run(root, next).catch(() => undefined);
}

/** While a workspace is open: the watcher's passes and the automatic start. */
function followWorkspace(root: string): () => void {
  if (!isDesktop()) return () => undefined;
  const watch = () => void taskPipeline.watch(root).catch(() => undefined);
  watch();
  const timer = setInterval(watch, PR_WATCH_INTERVAL_MS);
  let pending: ReturnType<typeof setTimeout> | null = null;
  const soon = () => {
    if (pending) return;
    pending = setTimeout(() => {
      pending = null;
      startNext(root);
    }, 0);
  };
  const offs = [subscribeStoreChange(TASKS_CHANGED, root, soon), subscribeStoreChange(TASK_QUEUE_CHANGED, root, soon), taskPipeline.subscribe(soon)];
  soon();
  return () => {
    clearInterval(timer);
    if (pending) clearTimeout(pending);
    offs.forEach((off) => off());
  };
}

/** Provides the runner to the hub and follows the open workspace; answers the function that takes both back. */
export function contributeTaskRuns(): () => void {
  // background runs are the desktop's (a browser has no agent to run them)
  if (isDesktop()) provideTaskRunner(taskPipeline);
  const off = registerWorkspaceSync(followWorkspace);
  return () => {
    off();
    provideTaskRunner(null);
  };
}
