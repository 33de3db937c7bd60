"use client";

import { useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { icloudLocation, isDesktop as onDesktop } from "@/lib/client";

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
  return useMemo(() => ({ ...snapshot, mainRoot: snapshot.root, isDesktop: desktop, ...operations }), [snapshot, desktop]);
}

/**
 * Whether the desktop has an iCloud workspace location to offer (false until the shell has
 * answered, off the desktop, and where there is none, as on Linux).
 */
export function useIcloudAvailable(isDesktop: boolean): boolean {
  const [available, setAvailable] = useState(false);
  useEffect(() => {
    if (!isDesktop) return;
    let live = true;
    icloudLocation()
      .then((path) => live && setAvailable(path != null))
      .catch(() => live && setAvailable(false));
    return () => {
      live = false;
    };
  }, [isDesktop]);
  return available;
}
