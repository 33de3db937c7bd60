// What the agent hub's runs register: the scheduler of the open workspace as a frame service, the
// routed workflow runs (the accepted "run-workflow" card and the automatic check), and the hub's
// run-now and skill generation.
import { provideHubAutomation, provideRoutedRunner } from "@/lib/agents";
import { registerFrameService } from "@/lib/workspace";

import { SchedulerService } from "../../components/automation/SchedulerService";
import { appRunHost } from "./host";
import { contributeRoutedRuns, runRouted } from "./routedRun";
import { isScheduleRunning, runScheduleNow } from "./scheduledRun";
import { createSkillWithAi } from "./skillGen";

let contributed = false;

export function contributeAutomation(): void {
  if (contributed) return;
  contributed = true;
  registerFrameService({ id: "automation.scheduler", component: SchedulerService });
  provideRoutedRunner((root, suggestion) => runRouted(appRunHost, root, suggestion, { automatic: false }));
  contributeRoutedRuns();
  provideHubAutomation({
    runScheduleNow: (root, id) => runScheduleNow(appRunHost, root, id),
    isScheduleRunning,
    createSkill: (root, request) => createSkillWithAi(appRunHost, root, request),
  });
}
