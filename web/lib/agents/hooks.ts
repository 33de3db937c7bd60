// The views' reading of the agent hub's lists: re-read on a local change, on a copy applied from
// the workspace's file and on another window's write.
import { useCallback, useEffect, useState } from "react";

import { subscribeStoreChange } from "@/lib/client";

import { GOALS_APPLIED, GOALS_CHANGED, type Goal, addGoal, goalsKey, readGoals } from "./goals";
import { TEAM_APPLIED, TEAM_CHANGED, type TeamMember, adoptSettingsTeam, displayTeam, readTeam, teamKey } from "./team";

function useStoredList<T>(root: string, key: (root: string) => string, read: (root: string) => T[], events: readonly string[]): T[] {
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
