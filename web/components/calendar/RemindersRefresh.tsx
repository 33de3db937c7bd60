// Holds the window's "reminders://changed" subscription while a workspace is open.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { holdRemindersChanged } from "@/lib/reminders";
import type { BodyPanelProps } from "@/lib/workspace";

export function RemindersRefresh({ isDesktop }: BodyPanelProps) {
  const queryClient = useQueryClient();
  useEffect(() => (isDesktop ? holdRemindersChanged(queryClient) : undefined), [isDesktop, queryClient]);
  return null;
}
