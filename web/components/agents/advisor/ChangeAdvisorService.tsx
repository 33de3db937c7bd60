"use client";
// The change advisor of the open workspace as a frame service, mounted once in the main window:
// its scheduler, and on the desktop its watcher of the reminders and contacts, which follows this
// window's contact list.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { startChangeAdvisor } from "@/lib/agents";
import type { BodyPanelProps } from "@/lib/workspace";

export function ChangeAdvisorService({ root, isDesktop }: BodyPanelProps) {
  const queryClient = useQueryClient();
  useEffect(() => startChangeAdvisor(root, { desktop: isDesktop, queryClient }), [root, isDesktop, queryClient]);
  return null;
}
