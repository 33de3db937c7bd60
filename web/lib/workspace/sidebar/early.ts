// The sidebar's listings asked for as the window starts: the open workspace and its folders are
// known from local storage before anything is drawn, so their listings are on their way while
// the frame loads and mounts, and the trees take them from there.
import { askListingsEarly } from "../data/early";
import { readSidebarCollapsed } from "../store/panels";
import { workspaceSnapshot } from "../store/workspaceStore";

/** Asks for the listings of every folder of the open workspace, unless the sidebar is collapsed. */
export function askSidebarListingsEarly(): void {
  if (typeof window === "undefined" || readSidebarCollapsed()) return;
  const { root, folders } = workspaceSnapshot();
  if (root) askListingsEarly(folders.map((f) => f.root));
}
