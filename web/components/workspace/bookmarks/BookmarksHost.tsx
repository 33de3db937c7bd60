"use client";
// The bookmarks popover as a body panel of the frame: shown while the rail button holds it open.
import { useCallback } from "react";

import { useTabsState } from "@/lib/workspace/tabs";
import { closeBookmarksPopover, openBookmark, removeBookmark, useBookmarks, useBookmarksPopover, type Bookmark } from "@/lib/workspace/marks";

import { BookmarksPopover } from "./BookmarksPopover";
import "./bookmarks.css";

export function BookmarksHost() {
  const anchor = useBookmarksPopover();
  const { bookmarks, clearBookmarks } = useBookmarks();
  const { mainRoot } = useTabsState();
  const onOpen = useCallback((b: Bookmark) => {
    closeBookmarksPopover();
    openBookmark(b);
  }, []);
  if (!anchor) return null;
  return (
    <BookmarksPopover
      bookmarks={bookmarks}
      activeWorkspaceRoot={mainRoot}
      anchor={anchor}
      onOpen={onOpen}
      onRemove={removeBookmark}
      onClearAll={clearBookmarks}
      onClose={closeBookmarksPopover}
    />
  );
}
