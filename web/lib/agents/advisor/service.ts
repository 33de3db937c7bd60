// The change advisor in the main window: while a workspace is open, its scheduler follows the
// pending lists of the workspace's folders and, on the desktop, its watcher turns the reminders of
// the linked task lists and the contacts into pending changes. The run itself is provided.
import type { QueryClient } from "@tanstack/react-query";

import { changedEvent, appliedEvent, isDesktop, jsonStorage, subscribeStoreChange } from "@/lib/client";
import { linkedReminderLists } from "@/lib/reminders";
import { displayName, subscribeWorkspaceStore, workspaceSnapshot, type PendingChange } from "@/lib/workspace";

import { isObject } from "../codec";
import { startAdvisorSchedule, type AdvisorRun, type AdvisorSchedule } from "./schedule";
import { desktopWatchSource, startAdvisorWatch } from "./watch";

let provided: AdvisorRun | null = null;
const schedules = new Set<AdvisorSchedule>();

/** Installs the advisor's run; answers the function that takes it back. */
export function provideAdvisorRun(fn: (changes: PendingChange[]) => Promise<void>): () => void {
  provided = fn;
  schedules.forEach((s) => s.check());
  return () => {
    if (provided === fn) provided = null;
  };
}

const settingsOf = (root: string): Record<string, unknown> => {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  return isObject(s) ? s : {};
};

/** The advisor's switch of a root: on unless stored off. */
export const changeAdvisorOn = (root: string): boolean => settingsOf(root).changeAdvisorEnabled !== false;

/** The task lists a root is linked to. */
export function advisorLists(root: string): string[] {
  const s = settingsOf(root);
  return linkedReminderLists({
    todoGroups: Array.isArray(s.todoGroups) ? (s.todoGroups as string[]) : undefined,
    todoListName: typeof s.todoListName === "string" ? s.todoListName : undefined,
    name: displayName(root),
  });
}

/** The workspace's folder roots while `root` is the open one (else `root` alone). */
function folderRoots(root: string): string[] {
  const snap = workspaceSnapshot();
  const roots = snap.root === root ? snap.folders.map((f) => f.root) : [];
  return roots.includes(root) ? roots : [root, ...roots];
}

/** Calls back when the window's contact list is refreshed or marked stale (an edit, a deletion, the assistant). */
export function onContactListChanged(queryClient: QueryClient | null, callback: () => void): () => void {
  if (!queryClient) return () => {};
  return queryClient.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || (event.action.type !== "success" && event.action.type !== "invalidate")) return;
    const key = event.query.queryKey;
    if (key.length === 1 && key[0] === "contacts") callback();
  });
}

export interface ChangeAdvisorOptions {
  desktop?: boolean;
  /** The window's query client, whose contact list changes the watcher follows. */
  queryClient?: QueryClient | null;
}

/** Starts the advisor for the open workspace `root`; answers its stop. */
export function startChangeAdvisor(root: string, opts: ChangeAdvisorOptions = {}): () => void {
  if (!root) return () => {};
  const enabled = () => changeAdvisorOn(root);
  const schedule = startAdvisorSchedule({ roots: () => folderRoots(root), enabled, run: () => provided });
  schedules.add(schedule);
  const recheck = () => schedule.check();
  const offs = [
    subscribeWorkspaceStore(recheck),
    subscribeStoreChange(changedEvent("settings"), root, recheck),
    subscribeStoreChange(appliedEvent("settings"), root, recheck),
    startAdvisorWatch(
      root,
      desktopWatchSource({
        enabled,
        lists: advisorLists,
        onContactsChanged: (cb) => onContactListChanged(opts.queryClient ?? null, cb),
      }),
      opts.desktop ?? isDesktop(),
    ),
  ];
  return () => {
    offs.forEach((off) => off());
    schedule.stop();
    schedules.delete(schedule);
  };
}
