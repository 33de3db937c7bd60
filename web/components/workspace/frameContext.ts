"use client";

import { createContext, useContext } from "react";

/** What the frame offers the views it hosts beyond their properties. */
export interface WorkspaceFrameActions {
  /** Joins a folder: the folder dialog on the desktop, the bridge's granted folders in a browser. */
  addFolder(): void;
  /** Expands or collapses the sidebar. */
  setSidebarCollapsed(collapsed: boolean): void;
}

export const WorkspaceFrameContext = createContext<WorkspaceFrameActions>({
  addFolder: () => {},
  setSidebarCollapsed: () => {},
});

export function useWorkspaceFrame(): WorkspaceFrameActions {
  return useContext(WorkspaceFrameContext);
}
