// The favourites of a workspace: newest first, mirrored to `.orvane/favorites.json`. Every
// change is stored (a storage failure reaches the caller) and announced for the workspace's
// synchronisation; a newer copy applied from the file is re-read.
import { useEffect } from "react";

import { appliedEvent, changedEvent, dispatchStoreChange, jsonStorage, subscribeStoreChange } from "@/lib/client";

import { bumpStored, useStored, writeStoredStrict } from "../sidebar/storedValue";
import { registerReferenceStore } from "../tabs/references";
import { applyRefChange } from "./recents";
import { coerceRefs, type ItemRef, type PlaceRef, refBelow, renamedRefs, sameItem } from "./refs";

export const favoritesKey = (root: string) => `orvane:favorites:${root}`;
export const FAVORITES_CHANGED = changedEvent("favorites");
export const FAVORITES_APPLIED = appliedEvent("favorites");

export function readFavorites(root: string): ItemRef[] {
  return coerceRefs(jsonStorage.get<unknown>(favoritesKey(root)), root);
}

function store(root: string, list: readonly ItemRef[]): void {
  writeStoredStrict(favoritesKey(root), list);
  dispatchStoreChange(FAVORITES_CHANGED, root);
}

export function isFavorite(root: string, ref: PlaceRef): boolean {
  return readFavorites(root).some((r) => sameItem(r, ref));
}

/** Removes the item when it is a favourite, else puts it first. */
export function toggleFavorite(root: string, ref: PlaceRef, name?: string): void {
  const list = readFavorites(root);
  const rest = list.filter((r) => !sameItem(r, ref));
  if (rest.length !== list.length) store(root, rest);
  else store(root, [{ root: ref.root, relPath: ref.relPath, ...(name ? { name } : {}) }, ...list]);
}

export function removeFavorite(root: string, ref: PlaceRef): void {
  const list = readFavorites(root);
  const rest = list.filter((r) => !sameItem(r, ref));
  if (rest.length !== list.length) store(root, rest);
}

/** Only when `from` is a favourite: entries at `to` go, and `from` takes `to`'s place (and the name, when given). */
export function renameFavorite(root: string, from: PlaceRef, to: PlaceRef, name?: string): void {
  const next = renamedRefs(readFavorites(root), from, to, name);
  if (next) store(root, next);
}

export function removeFavoritesUnder(root: string, folderRoot: string, folder: string): void {
  const list = readFavorites(root);
  const next = list.filter((r) => !refBelow(r, folderRoot, folder));
  if (next.length !== list.length) store(root, next);
}

export interface FavoritesApi {
  favorites: ItemRef[];
  isFavorite(ref: PlaceRef): boolean;
  toggleFavorite(ref: PlaceRef, name?: string): void;
  renameFavorite(from: PlaceRef, to: PlaceRef, name?: string): void;
  removeFavorite(ref: PlaceRef): void;
  removeFavoritesUnder(root: string, folder: string): void;
}

/** The favourites of `root` with their operations; a copy applied from the workspace's file shows at once. */
export function useFavorites(root: string): FavoritesApi {
  const key = favoritesKey(root);
  const favorites = useStored(key, () => readFavorites(root));
  useEffect(() => subscribeStoreChange(FAVORITES_APPLIED, root, () => bumpStored(key)), [root, key]);
  return {
    favorites,
    isFavorite: (ref) => favorites.some((r) => sameItem(r, ref)),
    toggleFavorite: (ref, name) => toggleFavorite(root, ref, name),
    renameFavorite: (from, to, name) => renameFavorite(root, from, to, name),
    removeFavorite: (ref) => removeFavorite(root, ref),
    removeFavoritesUnder: (folderRoot, folder) => removeFavoritesUnder(root, folderRoot, folder),
  };
}

registerReferenceStore("favorites", (change, { mainRoot }) => {
  const list = readFavorites(mainRoot);
  const next = applyRefChange(list, change);
  if (JSON.stringify(next) !== JSON.stringify(list)) store(mainRoot, next);
});
