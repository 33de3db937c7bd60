// What the agent hub's runs register: the scheduler of the open workspace as a frame service.
import { registerFrameService } from "@/lib/workspace";

import { SchedulerService } from "../../components/automation/SchedulerService";

let contributed = false;

export function contributeAutomation(): void {
  if (contributed) return;
  contributed = true;
  registerFrameService({ id: "automation.scheduler", component: SchedulerService });
}
