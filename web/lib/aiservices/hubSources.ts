// What the AI services give the agent hub: the task run logs (kept per workspace by the task
// runs), the AI profiles of the workspace and the input of the hub's recommendations.
import { useMemo } from "react";

import { goalHub, readTasks, type HubProfile, type HubRunLog, type HubRunLogSource, type RecommendInput } from "@/lib/agents";
import { RUN_LOGS_PREFIX, loadTaskRunLogs, saveTaskRunLogs, type TaskRunLog } from "@/lib/git";
import { workspaceDisplayName } from "@/lib/reminders";
import { getWorkspaceApi } from "@/lib/workspace";
import { callSettings, openSettings, readAiSettings, useAiSettings } from "@/lib/settings";

const toHub = (log: TaskRunLog): HubRunLog => ({
  taskId: log.taskId,
  taskTitle: log.taskTitle,
  status: log.status,
  startedAt: log.startedAt,
  ...(log.endedAt != null ? { endedAt: log.endedAt } : {}),
  ...(log.provider ? { provider: log.provider } : {}),
  ...(log.agentName ? { agentName: log.agentName } : {}),
  ...(log.taskDetail ? { taskDetail: log.taskDetail } : {}),
  events: log.events,
  ...(log.execution ? { phase: log.execution.phase, paths: log.execution.worktreePath ? [log.execution.worktreePath] : [] } : {}),
  ...(log.execution?.prUrl ? { prUrl: log.execution.prUrl } : {}),
});

const POLL_MS = 1500;

/** The logs as the task runs store them; followed through storage events and a light poll (the runs write in this window too). */
export const taskRunLogSource: HubRunLogSource = {
  read: (root) =>
    Object.values(loadTaskRunLogs(root))
      .sort((a, b) => b.startedAt - a.startedAt)
      .map(toHub),
  subscribe(root, listener) {
    const key = RUN_LOGS_PREFIX + root;
    let last = localStorage.getItem(key);
    const check = () => {
      const now = localStorage.getItem(key);
      if (now === last) return;
      last = now;
      listener();
    };
    const onStorage = (e: StorageEvent) => {
      if (e.key === key) check();
    };
    window.addEventListener("storage", onStorage);
    window.addEventListener(CHANGED, check);
    const timer = window.setInterval(check, POLL_MS);
    return () => {
      window.removeEventListener("storage", onStorage);
      window.removeEventListener(CHANGED, check);
      window.clearInterval(timer);
    };
  },
  remove(root, taskId) {
    // removing a task's log stops the task's goal
    stopGoals(root, [taskId]);
    const logs = loadTaskRunLogs(root);
    delete logs[taskId];
    saveTaskRunLogs(root, logs);
    window.dispatchEvent(new Event(CHANGED));
  },
  clear(root) {
    stopGoals(
      root,
      Object.values(loadTaskRunLogs(root))
        .filter((l) => l.status === "running")
        .map((l) => l.taskId),
    );
    saveTaskRunLogs(root, {});
    window.dispatchEvent(new Event(CHANGED));
  },
};
const CHANGED = "orvane:hub-run-logs-changed";

/** Stops the goals of these tasks' runs. */
function stopGoals(root: string, taskIds: readonly string[]): void {
  const hub = goalHub();
  if (!hub || taskIds.length === 0) return;
  const goals = new Set(readTasks(root).filter((t) => taskIds.includes(t.id) && t.goalId).map((t) => t.goalId!));
  for (const goalId of goals) hub.stop(root, goalId);
}

export function useWorkspaceProfiles(root: string): readonly HubProfile[] {
  const [ai] = useAiSettings(root);
  return useMemo(() => ai.profiles.map((p) => ({ id: p.id, name: p.name || p.id })), [ai.profiles]);
}

/** The workspace's notes, most recently changed first (none when the listing fails). */
async function noteTitles(root: string): Promise<{ count: number; titles: string[] }> {
  try {
    const notes = [...(await getWorkspaceApi(root).listNotes())].sort((a, b) => b.modifiedMs - a.modifiedMs);
    return { count: notes.length, titles: notes.slice(0, 40).map((n) => n.name) };
  } catch {
    return { count: 0, titles: [] };
  }
}

export async function recommendInput(root: string): Promise<RecommendInput> {
  const ai = readAiSettings(root);
  const notes = await noteTitles(root);
  return {
    root,
    settings: callSettings(ai),
    workspaceName: workspaceDisplayName(root),
    noteCount: notes.count,
    noteTitles: notes.titles,
    profiles: ai.profiles.map((p) => ({ id: p.id, name: p.name, provider: p.provider ?? null, model: p.model ?? "" })),
  };
}

export const hubHost = { recommendInput, openSettings: () => openSettings("ai") };
