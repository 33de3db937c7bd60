// Menu entries that the sidebar's menus share: copying a link or a path, showing a path in the
// system's file manager, and the favourite and bookmark toggles.
import type { QueryClient } from "@tanstack/react-query";

import { errorText, revealLabel } from "@/lib/client";
import type { TFunction } from "@/lib/i18n";
import { revealPath } from "@/lib/workspace/data";
import { type BookmarkPlace, isBookmarked, isFavorite, type PlaceRef, toggleBookmarkIn, toggleFavorite } from "@/lib/workspace/marks";
import { absolutePath, type FolderAction } from "@/lib/workspace/sidebar";
import { showNotice } from "@/lib/workspace/store/toasts";

import { copyText } from "../tabs/clipboard";
import type { MenuEntry } from "./Menu";

/** An entry that puts `text` on the clipboard; a refused clipboard is only logged. */
export function copyEntry(label: string, text: string): MenuEntry {
  return { label, onSelect: () => void copyText(text).catch((e) => console.error(e)) };
}

/** "Copy relative path", and "Copy absolute path" where the root is a folder on disk. */
export function copyPathEntries(t: TFunction, root: string, relPath: string): MenuEntry[] {
  const abs = absolutePath(root, relPath);
  return [copyEntry(t("folder.copyRelativePath"), relPath), ...(abs ? [copyEntry(t("folder.copyAbsolutePath"), abs)] : [])];
}

/** Shows `relPath` of `root` in the platform's file manager; a failure becomes a notice. */
export function revealEntry(t: TFunction, queryClient: QueryClient, root: string, relPath: string): MenuEntry {
  return { label: t(revealLabel()), onSelect: () => void revealPath(queryClient, root, relPath).catch((e) => showNotice(errorText(e))) };
}

/** "Add to favorites" or "Remove from favorites" for a document of the workspace `mainRoot`. */
export function favoriteEntry(t: TFunction, mainRoot: string, ref: PlaceRef, name?: string): MenuEntry {
  const on = isFavorite(mainRoot, ref);
  return { label: t(on ? "sidebar.removeFromFavorites" : "sidebar.addToFavorites"), onSelect: () => toggleFavorite(mainRoot, ref, name) };
}

/** "Add bookmark" or "Remove bookmark" for a document or (with `kind`) a folder. */
export function bookmarkEntry(t: TFunction, place: BookmarkPlace, item: PlaceRef & { name?: string; kind?: "folder" }): MenuEntry {
  return { label: t(isBookmarked(item) ? "bookmarks.remove" : "bookmarks.add"), onSelect: () => toggleBookmarkIn(place, item) };
}

/** The entries that features add to a folder's menus, acting on `folder` of `root`; a failure becomes a notice. */
export function folderActionEntries(
  t: TFunction,
  queryClient: QueryClient,
  actions: readonly FolderAction[],
  root: string,
  folder: string,
): MenuEntry[] {
  return actions.map((a) => ({
    label: t(a.labelKey),
    onSelect: () => void Promise.resolve(a.run({ queryClient, root, folder, t })).catch((e) => showNotice(errorText(e))),
  }));
}
