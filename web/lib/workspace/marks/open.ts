// Choosing a bookmark: a document opens, a folder is revealed in the sidebar; one of another
// workspace first switches to that workspace and is opened once the switch is done. Also the
// bookmarks popover's open state (where it is anchored, or null).
import { useSyncExternalStore } from "react";

import { normalizeRoot } from "@/lib/paths";

import { requestReveal } from "../sidebar/requests";
import { switchWorkspace } from "../store/workspaceStore";
import { getTabsState, openDocument, subscribeTabs } from "../tabs/store";
import type { Bookmark } from "./bookmarks";

/**
 * Runs `then` once the tabs store holds the workspace `root` (at once when it does already);
 * gives up when another workspace comes first.
 */
export function whenWorkspaceShown(root: string, then: () => void): void {
  const from = getTabsState().mainRoot;
  const ready = () => normalizeRoot(getTabsState().mainRoot) === normalizeRoot(root);
  if (ready()) return then();
  const off = subscribeTabs(() => {
    const now = getTabsState().mainRoot;
    if (ready()) {
      off();
      then();
    } else if (now !== "" && now !== from) off();
  });
}

const bookmarkName = (b: Bookmark) => b.name || b.relPath.split("/").filter(Boolean).pop() || b.root;

export function openBookmark(b: Bookmark): void {
  const show = () => {
    if (b.kind === "folder") requestReveal(b.root, b.relPath, "folder");
    else openDocument({ root: b.root, relPath: b.relPath }, { name: bookmarkName(b).replace(/\.md$/i, "") });
  };
  if (normalizeRoot(getTabsState().mainRoot) === normalizeRoot(b.workspaceRoot)) return show();
  switchWorkspace(b.workspaceRoot);
  whenWorkspaceShown(b.workspaceRoot, show);
}

// ---- the popover ----

export interface PopoverAnchor {
  /** The anchoring button's right edge and top, in viewport pixels. */
  left: number;
  top: number;
}

let anchor: PopoverAnchor | null = null;
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());

export function openBookmarksPopover(at: PopoverAnchor): void {
  anchor = at;
  changed();
}

export function closeBookmarksPopover(): void {
  if (anchor == null) return;
  anchor = null;
  changed();
}

export const bookmarksPopoverAnchor = () => anchor;

export function useBookmarksPopover(): PopoverAnchor | null {
  return useSyncExternalStore(
    (cb) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
    () => anchor,
    () => null,
  );
}
