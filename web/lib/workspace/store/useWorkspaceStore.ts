"use client";

import { useMemo, useSyncExternalStore } from "react";

import { isDesktop as onDesktop } from "@/lib/client";

import {
  type WorkspaceSnapshot,
  addFolder,
  clearWorkspace,
  closeWorkspaceTab,
  openICloudWorkspace,
  openWorkspaceTab,
  pickAndAddFolder,
  removeFolder,
  removeRecent,
  reorderWorkspaceTab,
  selectWorkspace,
  setMainFolder,
  subscribeWorkspaceStore,
  switchWorkspace,
  workspaceSnapshot,
} from "./workspaceStore";

const operations = {
  selectWorkspace,
  openICloudWorkspace,
  switchWorkspace,
  openWorkspaceTab,
  closeWorkspaceTab,
  reorderWorkspaceTab,
  clearWorkspace,
  removeRecent,
  addFolder,
  pickAndAddFolder,
  removeFolder,
  setMainFolder,
};

export type WorkspaceStore = WorkspaceSnapshot & {
  mainRoot: string | null;
  isDesktop: boolean;
} & typeof operations;

const emptySnapshot: WorkspaceSnapshot = { root: null, recents: [], workspaceTabs: [], folders: [] };

/** The workspace store with its operations; re-renders when it changes. */
export function useWorkspaceStore(): WorkspaceStore {
  const snapshot = useSyncExternalStore(subscribeWorkspaceStore, workspaceSnapshot, () => emptySnapshot);
  const desktop = onDesktop();
  return useMemo(
    () => ({ ...snapshot, mainRoot: snapshot.root, isDesktop: desktop, ...operations }),
    [snapshot, desktop],
  );
}
