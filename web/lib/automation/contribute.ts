// What the agent hub's runs register: the scheduler of the open workspace as a frame service, the
// routed workflow runs (the accepted "run-workflow" card and the automatic check).
import { provideRoutedRunner } from "@/lib/agents";
import { registerFrameService } from "@/lib/workspace";

import { appRunHost } from "./host";
import { contributeRoutedRuns, runRouted } from "./routedRun";

import { SchedulerService } from "../../components/automation/SchedulerService";

let contributed = false;

export function contributeAutomation(): void {
  if (contributed) return;
  contributed = true;
  registerFrameService({ id: "automation.scheduler", component: SchedulerService });
  provideRoutedRunner((root, suggestion) => runRouted(appRunHost, root, suggestion, { automatic: false }));
  contributeRoutedRuns();
}
