// The views' reading of the agent hub's lists: re-read on a local change, on a copy applied from
// the workspace's file and on another window's write.
import { useCallback, useEffect, useMemo, useState } from "react";

import { subscribeStoreChange } from "@/lib/client";

import { ACTIVITY_APPLIED, ACTIVITY_CHANGED, type ActivityEntry, activityKey, readActivities } from "./activity";
import { DECISIONS_APPLIED, DECISIONS_CHANGED, type Decision, decisionsKey, pendingDecisions, readDecisions, sortDecisions } from "./decisions";
import { type AiRun, RUN_LOG_CHANGED, readRuns, runLogKey, runLogSizeBytes } from "./runLog";
import { TASKS_APPLIED, TASKS_CHANGED, type AgentTask, readTasks, tasksKey } from "./tasks";
import { GOALS_APPLIED, GOALS_CHANGED, type Goal, addGoal, goalsKey, readGoals } from "./goals";
import { SCHEDULES_APPLIED, SCHEDULES_CHANGED, type Schedule, readSchedules, schedulesKey } from "./schedules";
import { SKILLS_APPLIED, SKILLS_CHANGED, type Skill, readSkills, skillsKey } from "./skills";
import { WORKFLOWS_APPLIED, WORKFLOWS_CHANGED, type Workflow, readWorkflows, workflowsKey } from "./workflows";
import { TEAM_APPLIED, TEAM_CHANGED, type TeamMember, adoptSettingsTeam, displayTeam, readTeam, teamKey } from "./team";

export function useStoredList<T>(root: string, key: (root: string) => string, read: (root: string) => T[], events: readonly string[]): T[] {
  const [state, setState] = useState(() => ({ root, list: read(root) }));
  useEffect(() => {
    const reread = () => setState({ root, list: read(root) });
    reread();
    const offs = events.map((name) => subscribeStoreChange(name, root, reread));
    const onStorage = (e: StorageEvent) => {
      if (e.key === key(root)) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      offs.forEach((off) => off());
      window.removeEventListener("storage", onStorage);
    };
    // the readers and event names are module constants
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root]);
  return state.root === root ? state.list : read(root);
}

const TEAM_EVENTS = [TEAM_CHANGED, TEAM_APPLIED];
const GOAL_EVENTS = [GOALS_CHANGED, GOALS_APPLIED];

/** The stored team of a root and the team as shown (master first). */
export function useTeam(root: string): { team: TeamMember[]; displayTeam: TeamMember[] } {
  useEffect(() => void adoptSettingsTeam(root), [root]);
  const team = useStoredList(root, teamKey, readTeam, TEAM_EVENTS);
  return { team, displayTeam: displayTeam(team) };
}

/** The goals of a root, newest first, and the adding of one. */
export function useGoals(root: string): { goals: Goal[]; addGoal: (title: string, detail?: string) => string | null } {
  const goals = useStoredList(root, goalsKey, readGoals, GOAL_EVENTS);
  const add = useCallback((title: string, detail?: string) => addGoal(root, title, detail), [root]);
  return { goals, addGoal: add };
}

const TASK_EVENTS = [TASKS_CHANGED, TASKS_APPLIED];
const DECISION_EVENTS = [DECISIONS_CHANGED, DECISIONS_APPLIED];
const ACTIVITY_EVENTS = [ACTIVITY_CHANGED, ACTIVITY_APPLIED];
const RUN_EVENTS = [RUN_LOG_CHANGED];

/** The tasks of a root, in stored order. */
export function useTasks(root: string): AgentTask[] {
  return useStoredList(root, tasksKey, readTasks, TASK_EVENTS);
}

/** The decisions of a root (pending first, then newest), the questions to answer and their count. */
export function useDecisions(root: string): { decisions: Decision[]; pending: Decision[]; pendingCount: number } {
  const list = useStoredList(root, decisionsKey, readDecisions, DECISION_EVENTS);
  const pending = pendingDecisions(list);
  return { decisions: sortDecisions(list), pending, pendingCount: pending.length };
}

/** The activity log of a root, newest first. */
export function useActivities(root: string): ActivityEntry[] {
  return useStoredList(root, activityKey, readActivities, ACTIVITY_EVENTS);
}

/** The AI runs of a root, newest first, and the size the log takes. */
export function useAiRuns(root: string): { runs: AiRun[]; sizeBytes: number } {
  const runs = useStoredList(root, runLogKey, readRuns, RUN_EVENTS);
  // read again only when the list changed (the stored text may be megabytes)
  const sizeBytes = useMemo(() => runLogSizeBytes(root), [root, runs]);
  return { runs, sizeBytes };
}

const WORKFLOW_EVENTS = [WORKFLOWS_CHANGED, WORKFLOWS_APPLIED];
const SCHEDULE_EVENTS = [SCHEDULES_CHANGED, SCHEDULES_APPLIED];
const SKILL_EVENTS = [SKILLS_CHANGED, SKILLS_APPLIED];

/** The workflows of a root, newest first. */
export function useWorkflows(root: string): Workflow[] {
  return useStoredList(root, workflowsKey, readWorkflows, WORKFLOW_EVENTS);
}

/** The schedules of a root: enabled first, then by next run. */
export function useSchedules(root: string): Schedule[] {
  return useStoredList(root, schedulesKey, readSchedules, SCHEDULE_EVENTS);
}

/** The skills of a root, newest first. */
export function useSkills(root: string): Skill[] {
  return useStoredList(root, skillsKey, readSkills, SKILL_EVENTS);
}
