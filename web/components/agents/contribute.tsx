// What the agent hub contributes to the window: the records' own contributions, the hub as a
// body panel and its rail button "agents" (there once getting started's button is gone), with
// the badge of pending suggestions plus tasks not done.
import { useSyncExternalStore } from "react";

import { contributeAgents as contributeAgentRecords, provideHubInbox, usePendingSuggestions, useTasks } from "@/lib/agents";
import { activityEntries, registerActivityEntry, registerBodyPanel, registerFrameService, registerStatusItem, subscribeWorkspaceStore, workspaceSnapshot, type ActivityEntry, type ActivityEntryState } from "@/lib/workspace";

import { AgentHubHost } from "./AgentHubHost";
import { decisionsItem } from "./DecisionsItem";
import { runningTasksItem } from "./RunningTasksItem";
import { hubInbox } from "./inbox/hubInbox";
import { FocusLayer, FocusSchedule, focusItem } from "./focus";
import { ChangeAdvisorService } from "./advisor/ChangeAdvisorService";
import { toggleHub, useHubState } from "./hubState";

function AgentsIcon() {
  return (
    <>
      <circle cx="10" cy="6.5" r="2.6" />
      <circle cx="4.5" cy="13" r="2" />
      <circle cx="15.5" cy="13" r="2" />
      <path d="M8.2 8.6L5.6 11.3M11.8 8.6l2.6 2.7M6.6 13.5h6.8" />
    </>
  );
}

const useRoot = () => useSyncExternalStore(subscribeWorkspaceStore, () => workspaceSnapshot().root ?? "", () => "");

/** Pending inbox suggestions plus tasks not done. */
export function useAgentsBadge(): ActivityEntryState {
  const root = useRoot();
  const suggestions = usePendingSuggestions(root);
  const open = useTasks(root).filter((t) => t.status !== "done").length;
  return { badge: suggestions + open };
}

const useHubOpen = () => useHubState().open;

export const AGENTS_ENTRY: ActivityEntry = {
  id: "agents",
  group: "top",
  order: 100,
  labelKey: "workspace.rail.agents",
  Icon: AgentsIcon,
  useActive: useHubOpen,
  useState: useAgentsBadge,
  run: toggleHub,
};

/** Keeps the rail button registered while getting started's button is not. */
function followOnboarding(): () => void {
  let shown = false;
  let off: (() => void) | null = null;
  const follow = () => {
    const want = activityEntries.get("onboarding") === undefined;
    if (want === shown) return;
    shown = want;
    if (want) off = registerActivityEntry(AGENTS_ENTRY);
    else {
      off?.();
      off = null;
    }
  };
  const unsubscribe = activityEntries.subscribe(follow);
  follow();
  return () => {
    unsubscribe();
    off?.();
  };
}

/** Everything the agents feature registers; answers the function that takes it back. */
export function contributeAgents(): () => void {
  const undo = [contributeAgentRecords(), registerBodyPanel({ id: "agents.hub", order: 70, component: AgentHubHost }), registerStatusItem(decisionsItem), registerStatusItem(runningTasksItem), provideHubInbox(hubInbox), followOnboarding()];
  undo.push(
    registerStatusItem(focusItem),
    registerBodyPanel({ id: "agents.focus", order: 71, component: FocusLayer }),
    registerFrameService({ id: "agents.focus", component: FocusSchedule }),
    registerFrameService({ id: "agents.change-advisor", component: ChangeAdvisorService }),
  );
  return () => undo.forEach((u) => u());
}
