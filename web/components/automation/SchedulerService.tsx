"use client";
// The agent scheduler of the open workspace (desktop only): a check 5 s after the workspace
// opens, every 60 s and on each "schedule://tick" from the shell. The main window only hides when
// closed, so schedules keep firing while the application stays resident.
import { useCallback } from "react";

import { appRunHost } from "../../lib/automation/host";
import { tickSchedules } from "../../lib/automation/scheduledRun";
import { useScheduleTick, type BodyPanelProps } from "@/lib/workspace";

export function SchedulerService({ root, isDesktop }: BodyPanelProps) {
  const tick = useCallback(() => void tickSchedules(appRunHost, root), [root]);
  useScheduleTick(root, isDesktop, tick);
  return null;
}
