// Which git views the main window shows: the git window (for one repository, maybe at one
// request) and the commit-graph dialog. The entry points of the rail, the status bar and the
// sidebar change it; the hosts read it.
import { useSyncExternalStore } from "react";

export interface GitViewsState {
  window: { root: string; initialPrNumber?: number; n: number } | null;
  tree: { root: string; branch: string } | null;
  /** The folder whose open requests the status bar's list shows. */
  prList: string | null;
}

let state: GitViewsState = { window: null, tree: null, prList: null };
let opened = 0;
const listeners = new Set<() => void>();
const set = (next: Partial<GitViewsState>) => {
  state = { ...state, ...next };
  for (const l of [...listeners]) l();
};

export const gitViews = {
  get: () => state,
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
  /** Opens the git window for `root`, at a request when given (a new mount every time). */
  openWindow: (root: string, initialPrNumber?: number) => set({ window: { root, initialPrNumber, n: ++opened } }),
  closeWindow: () => set({ window: null }),
  /** Opens the window for `root`, or closes it when it is open already. */
  toggleWindow(root: string) {
    if (state.window) set({ window: null });
    else gitViews.openWindow(root);
  },
  openTree: (root: string, branch: string) => set({ tree: { root, branch } }),
  closeTree: () => set({ tree: null }),
  openPrList: (root: string) => set({ prList: root }),
  closePrList: () => set({ prList: null }),
};

export const useGitViews = (): GitViewsState => useSyncExternalStore(gitViews.subscribe, gitViews.get, gitViews.get);

/** The agent's pull-request command (a device setting), "/pr" unless set. */
export function agentPrCommand(): string {
  try {
    return localStorage.getItem("orvane:git-agent-pr-command")?.trim() || "/pr";
  } catch {
    return "/pr";
  }
}
