// What the bookmarks contribute to the frame: the activity bar's "bookmarks" button, which
// toggles the popover beside it, and the body panel that holds the popover.
import { createElement } from "react";

import { registerActivityEntry, registerBodyPanel } from "@/lib/workspace/frame";
import { bookmarksPopoverAnchor, closeBookmarksPopover, openBookmarksPopover, useBookmarksPopover } from "@/lib/workspace/marks";

import { BookmarksHost } from "./BookmarksHost";

function Icon() {
  return createElement("path", { d: "M6 3.5h8v13l-4-3-4 3z", strokeLinejoin: "round" });
}

function toggle(): void {
  if (bookmarksPopoverAnchor()) return closeBookmarksPopover();
  const r = document.querySelector('[data-rail="bookmarks"]')?.getBoundingClientRect();
  openBookmarksPopover({ left: r ? r.right : 56, top: r ? r.top : 80 });
}

export function contributeBookmarks(): () => void {
  const offs = [
    registerActivityEntry({
      id: "bookmarks",
      group: "bottom",
      order: 5,
      labelKey: "workspace.rail.bookmarks",
      Icon,
      useActive: () => useBookmarksPopover() != null,
      run: toggle,
    }),
    registerBodyPanel({ id: "bookmarks", order: 50, component: BookmarksHost }),
  ];
  return () => offs.forEach((off) => off());
}
