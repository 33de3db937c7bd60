// The master agent's goal runs put together: the orchestrator's host over the settings, the
// workspace's notes and the task runs' logs; the orchestrator provided to the hub; the background
// loop while a workspace is open (every 240 s, and 2 s after a change of goals or tasks); and on
// the desktop the start-up that finalises or resumes the stored runs.
import {
  type AgentTask,
  createGoalHub,
  GOAL_NOTICE,
  GOALS_CHANGED,
  type GoalHost,
  type GoalHub,
  type GoalNotice,
  LOOP_AFTER_CHANGE_MS,
  LOOP_INTERVAL_MS,
  memberOf,
  provideGoalHub,
  recommendTeam,
  TASKS_CHANGED,
  taskRunner,
} from "@/lib/agents";
import { isCliProvider, isUsableProfile } from "@/lib/ai";
import { isDesktop, subscribeStoreChange } from "@/lib/client";
import { agentSettings, callSettings, openSettings, readAiSettings, readSettingsSlice } from "@/lib/settings";
import { getWorkspaceApi, registerWorkspaceSync, workspaceSnapshot } from "@/lib/workspace";

import { taskHost } from "./taskRuns";

function workspaceName(root: string): string {
  return workspaceSnapshot().folders.find((f) => f.root === root)?.name || root.split(/[\\/]/).filter(Boolean).pop() || root;
}

async function noteTitles(root: string): Promise<string[]> {
  const notes = [...(await getWorkspaceApi(root).listNotes())].sort((a, b) => b.modifiedMs - a.modifiedMs);
  return notes.slice(0, 40).map((n) => n.name);
}

const profileInfos = (root: string) =>
  readAiSettings(root).profiles.map((p) => ({ id: p.id, name: p.name, provider: p.provider ?? null, model: p.model ?? "" }));

export const goalHost: GoalHost = {
  now: () => Date.now(),
  isDesktop,
  profile(root) {
    const s = readAiSettings(root);
    const settings = callSettings(s);
    if (!settings.provider || !isUsableProfile(settings)) return null;
    return { settings, cli: isCliProvider(settings.provider) };
  },
  configured: (root) => readAiSettings(root).profiles.some((p) => p.provider != null),
  profiles: profileInfos,
  canRun(root, task: AgentTask) {
    const p = taskHost.profile(root, task, memberOf(root, task));
    return isDesktop() && p != null && isCliProvider(p.settings.provider);
  },
  workspaceName,
  noteTitles,
  async writeNote(root, relPath, text) {
    const api = getWorkspaceApi(root);
    const folder = relPath.split("/").slice(0, -1).join("/");
    if (folder && !(await api.listFolders().catch(() => [] as string[])).includes(folder)) await api.createFolder(folder).catch(() => undefined);
    await api.writeTextFile(relPath, text);
  },
  phase: (root, taskId) => taskHost.logs(root).logs()[taskId]?.execution?.phase,
  failTaskLog(root, taskId, text) {
    const logs = taskHost.logs(root);
    if (logs.logs()[taskId]) logs.finishLog(taskId, "failed", text);
  },
  notify(root, key, params) {
    const detail: GoalNotice = { root, key, ...(params ? { params } : {}) };
    window.dispatchEvent(new CustomEvent(GOAL_NOTICE, { detail }));
  },
  openAiSettings: () => openSettings("ai"),
  recommendTeam(root) {
    void (async () => {
      const s = readAiSettings(root);
      const titles = await noteTitles(root).catch(() => [] as string[]);
      await recommendTeam({ root, settings: callSettings(s), workspaceName: workspaceName(root), noteCount: titles.length, noteTitles: titles, profiles: profileInfos(root) });
    })().catch(() => undefined);
  },
  runner: taskRunner,
  loopEnabled: (root) => readSettingsSlice(root, agentSettings).agentTaskPipelineEnabled !== false,
  openRoot: () => workspaceSnapshot().root ?? "",
  get model() {
    return taskHost.model;
  },
};

export const goalOrchestrator: GoalHub = createGoalHub(goalHost);

let lastRoot: string | null = null;

/** While a workspace is open: the start-up on the desktop and the loop's passes. */
export function followGoals(hub: GoalHub, root: string): () => void {
  if (lastRoot !== root) {
    hub.reset();
    lastRoot = root;
  }
  hub.startUp(root);
  const pass = () => void hub.loopPass(root);
  const timer = setInterval(pass, LOOP_INTERVAL_MS);
  let soon: ReturnType<typeof setTimeout> | null = null;
  const later = () => {
    if (soon) clearTimeout(soon);
    soon = setTimeout(() => {
      soon = null;
      pass();
    }, LOOP_AFTER_CHANGE_MS);
  };
  const offs = [subscribeStoreChange(GOALS_CHANGED, root, later), subscribeStoreChange(TASKS_CHANGED, root, later)];
  later();
  return () => {
    clearInterval(timer);
    if (soon) clearTimeout(soon);
    offs.forEach((off) => off());
  };
}

/** Provides the orchestrator to the hub and follows the open workspace. */
export function contributeGoalRuns(): () => void {
  provideGoalHub(goalOrchestrator);
  const off = registerWorkspaceSync((root) => followGoals(goalOrchestrator, root));
  return () => {
    off();
    provideGoalHub(null);
  };
}
