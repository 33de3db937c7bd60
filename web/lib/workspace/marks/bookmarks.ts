// Bookmarks: one list across every workspace, newest first, kept on this device only. A
// bookmark names a document or a folder (a whole folder root has an empty path) of the
// workspace it was made in. Every change stores the whole list (a storage failure reaches the
// caller) and announces it device-wide.
import { useEffect, useMemo } from "react";

import { dispatchStoreChange, jsonStorage, STORE_EVENTS, subscribeStoreChange } from "@/lib/client";
import { normalizeRelPath, normalizeRoot, referenceKey } from "@/lib/paths";

import { useWorkspaceStore } from "../store/useWorkspaceStore";
import { bumpStored, useStored, writeStoredStrict } from "../sidebar/storedValue";
import { registerReferenceStore } from "../tabs/references";
import { folderPath, followedName, isBelow, type PlaceRef } from "./refs";

export const BOOKMARKS_KEY = "orvane:bookmarks";
/** The root the change event carries: the list is the device's, not one workspace's. */
export const ALL_ROOTS = "*";

export interface Bookmark {
  /** The main root of the workspace it was made in. */
  workspaceRoot: string;
  /** The folder that holds the item. */
  root: string;
  /** Empty only for a bookmark of a whole folder root. */
  relPath: string;
  kind?: "folder";
  name?: string;
  workspaceName?: string;
  /** Milliseconds since the epoch; 0 when unknown. */
  addedAt: number;
}

/** What a caller bookmarks: the workspace root defaults to the item's root, the time is now. */
export type BookmarkEntry = Omit<Bookmark, "workspaceRoot" | "addedAt"> & { workspaceRoot?: string };

export const bookmarkKey = (b: PlaceRef) => referenceKey(b.root, b.relPath);

const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");

/** The stored list repaired: malformed entries and later duplicates dropped. */
export function coerceBookmarks(raw: unknown): Bookmark[] {
  if (!Array.isArray(raw)) return [];
  const out: Bookmark[] = [];
  const seen = new Set<string>();
  for (const item of raw) {
    if (typeof item !== "object" || item === null || Array.isArray(item)) continue;
    const o = item as Record<string, unknown>;
    if (typeof o.root !== "string" || o.root === "" || typeof o.relPath !== "string") continue;
    const folder = o.kind === "folder";
    if (o.relPath === "" && !folder) continue;
    const b: Bookmark = {
      workspaceRoot: typeof o.workspaceRoot === "string" && o.workspaceRoot !== "" ? o.workspaceRoot : o.root,
      root: o.root,
      relPath: o.relPath,
      addedAt: typeof o.addedAt === "number" && Number.isFinite(o.addedAt) ? o.addedAt : 0,
    };
    if (folder) b.kind = "folder";
    if (text(o.name)) b.name = text(o.name);
    if (text(o.workspaceName)) b.workspaceName = text(o.workspaceName);
    const key = bookmarkKey(b);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(b);
  }
  return out;
}

export function readBookmarks(): Bookmark[] {
  return coerceBookmarks(jsonStorage.get<unknown>(BOOKMARKS_KEY));
}

function store(list: readonly Bookmark[]): void {
  writeStoredStrict(BOOKMARKS_KEY, list);
  dispatchStoreChange(STORE_EVENTS.bookmarksChanged, ALL_ROOTS);
}

export function isBookmarked(ref: PlaceRef, list: readonly Bookmark[] = readBookmarks()): boolean {
  const key = bookmarkKey(ref);
  return list.some((b) => bookmarkKey(b) === key);
}

/** Removes the bookmark of the same item, else puts the entry first with the time now. */
export function toggleBookmark(entry: BookmarkEntry, now = Date.now()): void {
  if (!entry.root || (!entry.relPath && entry.kind !== "folder")) return;
  const list = readBookmarks();
  const key = bookmarkKey(entry);
  const rest = list.filter((b) => bookmarkKey(b) !== key);
  if (rest.length !== list.length) return store(rest);
  const [fresh] = coerceBookmarks([{ ...entry, workspaceRoot: entry.workspaceRoot || entry.root, addedAt: now }]);
  if (fresh) store([fresh, ...list]);
}

export function removeBookmark(ref: PlaceRef): void {
  const key = bookmarkKey(ref);
  const list = readBookmarks();
  const rest = list.filter((b) => bookmarkKey(b) !== key);
  if (rest.length !== list.length) store(rest);
}

/** The bookmark of `from` takes `to`'s place (and the name, when given); the others stay. */
export function renameBookmark(from: PlaceRef, to: PlaceRef, name?: string): void {
  const key = bookmarkKey(from);
  const list = readBookmarks();
  if (!list.some((b) => bookmarkKey(b) === key)) return;
  store(list.map((b) => (bookmarkKey(b) === key ? { ...b, root: to.root, relPath: to.relPath, ...(name ? { name } : {}) } : b)));
}

const sameRoot = (a: string, b: string) => normalizeRoot(a) === normalizeRoot(b);
const isFolderMark = (b: Bookmark, folder: string) => b.kind === "folder" && folderPath(b.relPath) === folderPath(folder);

/**
 * Every bookmark of `fromRoot` that is `fromFolder`'s own or lies below it moves below
 * `toFolder` of `toRoot`; the folder's own bookmark is named after the folder's new last segment.
 */
export function moveBookmarksUnder(fromRoot: string, fromFolder: string, toRoot: string, toFolder: string): void {
  const from = folderPath(fromFolder);
  const to = folderPath(toFolder);
  if (from === "") return;
  const list = readBookmarks();
  let moved = false;
  const next = list.map((b) => {
    if (!sameRoot(b.root, fromRoot)) return b;
    if (isFolderMark(b, from)) {
      moved = true;
      const segment = to.slice(to.lastIndexOf("/") + 1);
      return { ...b, root: toRoot, relPath: to, ...(segment ? { name: segment } : {}) };
    }
    if (!isBelow(b.relPath, from)) return b;
    moved = true;
    return { ...b, root: toRoot, relPath: to + normalizeRelPath(b.relPath).slice(from.length) };
  });
  if (moved) store(next);
}

/** Removes the folder's own bookmark and every bookmark below it. */
export function removeBookmarksUnder(root: string, folder: string): void {
  const list = readBookmarks();
  const next = list.filter((b) => !(sameRoot(b.root, root) && (isFolderMark(b, folder) || isBelow(b.relPath, folder))));
  if (next.length !== list.length) store(next);
}

export function clearBookmarks(): void {
  store([]);
}

export interface BookmarkGroup {
  workspaceRoot: string;
  workspaceName: string;
  bookmarks: Bookmark[];
}

const lastSegmentOf = (path: string) => path.replace(/[\\/]+$/, "").split(/[\\/]/).pop() ?? "";

/** The bookmarks by workspace, in order of first appearance, each group named by its first bookmark. */
export function groupBookmarks(list: readonly Bookmark[]): BookmarkGroup[] {
  const groups = new Map<string, BookmarkGroup>();
  for (const b of list) {
    const key = normalizeRoot(b.workspaceRoot);
    let g = groups.get(key);
    if (!g) {
      g = { workspaceRoot: b.workspaceRoot, workspaceName: b.workspaceName ?? lastSegmentOf(b.workspaceRoot), bookmarks: [] };
      groups.set(key, g);
    }
    g.bookmarks.push(b);
  }
  return [...groups.values()];
}

export interface BookmarksApi {
  bookmarks: Bookmark[];
  isBookmarked(ref: PlaceRef): boolean;
  toggleBookmark(entry: BookmarkEntry): void;
  removeBookmark(ref: PlaceRef): void;
  renameBookmark(from: PlaceRef, to: PlaceRef, name?: string): void;
  moveBookmarksUnder(fromRoot: string, fromFolder: string, toRoot: string, toFolder: string): void;
  removeBookmarksUnder(root: string, folder: string): void;
  clearBookmarks(): void;
}

const operations = { toggleBookmark, removeBookmark, renameBookmark, moveBookmarksUnder, removeBookmarksUnder, clearBookmarks };

export function useBookmarks(): BookmarksApi {
  const bookmarks = useStored(BOOKMARKS_KEY, readBookmarks);
  useEffect(() => subscribeStoreChange(STORE_EVENTS.bookmarksChanged, ALL_ROOTS, () => bumpStored(BOOKMARKS_KEY)), []);
  return { bookmarks, isBookmarked: (ref) => isBookmarked(ref, bookmarks), ...operations };
}

registerReferenceStore("bookmarks", (change) => {
  switch (change.type) {
    case "rename": {
      const from = { root: change.root, relPath: change.from };
      const old = readBookmarks().find((b) => bookmarkKey(b) === bookmarkKey(from));
      return renameBookmark(from, { root: change.root, relPath: change.to }, followedName(old?.name, change.from, change.to));
    }
    case "delete":
      return removeBookmark({ root: change.root, relPath: change.relPath });
    case "renameFolder":
      return moveBookmarksUnder(change.root, change.from, change.root, change.to);
    case "deleteFolder":
      return removeBookmarksUnder(change.root, change.folder);
  }
});

/** The workspace open now, as a bookmark made in it records it. */
export interface BookmarkPlace {
  workspaceRoot: string;
  workspaceName?: string;
}

/** Toggles the bookmark of an item (a folder when `kind` says so) made in the workspace `place`. */
export function toggleBookmarkIn(place: BookmarkPlace, item: PlaceRef & { name?: string; kind?: "folder" }): void {
  toggleBookmark({ ...item, workspaceRoot: place.workspaceRoot, ...(place.workspaceName ? { workspaceName: place.workspaceName } : {}) });
}

/** The open workspace as bookmarks made now record it. */
export function useBookmarkPlace(): BookmarkPlace {
  const { root, folders } = useWorkspaceStore();
  const workspaceRoot = root ?? "";
  const workspaceName = folders[0]?.name;
  return useMemo(() => ({ workspaceRoot, ...(workspaceName ? { workspaceName } : {}) }), [workspaceRoot, workspaceName]);
}
