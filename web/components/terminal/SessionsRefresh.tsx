"use client";

import { useEffect } from "react";

import { isBuilt } from "@/lib/client";
import { sessionRegistry, startTerminalSessionRefresh } from "@/lib/terminal";
import type { BodyPanelProps } from "@/lib/workspace";

/**
 * Keeps the sessions registry in step with the back end's terminal sessions while the window is
 * open on the desktop. Renders nothing.
 */
export function SessionsRefresh({ isDesktop }: BodyPanelProps) {
  useEffect(() => {
    if (!isDesktop || !isBuilt("terminal_list")) return;
    return startTerminalSessionRefresh((rows) => sessionRegistry.applyList(rows));
  }, [isDesktop]);
  return null;
}
