// The recent documents of a workspace: newest first, at most 20, on this device only (written
// with the quota-tolerant write, no event). They follow renames and moves and go with deletions.
import { jsonStorage } from "@/lib/client";

import { useStored, writeStored } from "../sidebar/storedValue";
import { type PathChange, registerReferenceStore } from "../tabs/references";
import { coerceRefs, followedName, type ItemRef, movedRefs, type PlaceRef, refBelow, renamedRefs, sameItem } from "./refs";

export type { ItemRef } from "./refs";
export { coerceRefs } from "./refs";

export const RECENTS_LIMIT = 20;
export const recentsKey = (root: string) => `orvane:recents:${root}`;

export function readRecents(root: string): ItemRef[] {
  return coerceRefs(jsonStorage.get<unknown>(recentsKey(root)), root);
}

const store = (root: string, list: readonly ItemRef[]) => writeStored(recentsKey(root), list);

/**
 * Puts `ref` first (other entries of the same item go, the list is cut to 20); when it is
 * first already, only a different name is taken.
 */
export function recordRecent(root: string, ref: PlaceRef, name?: string): void {
  if (!ref.relPath) return;
  const list = readRecents(root);
  if (list[0] && sameItem(list[0], ref)) {
    if (name && name !== list[0].name) store(root, [{ ...list[0], name }, ...list.slice(1)]);
    return;
  }
  const item: ItemRef = { root: ref.root, relPath: ref.relPath, ...(name ? { name } : {}) };
  store(root, [item, ...list.filter((r) => !sameItem(r, ref))].slice(0, RECENTS_LIMIT));
}

/** Takes the item out (the list is stored even when it was not there). */
export function removeRecent(root: string, ref: PlaceRef): void {
  store(
    root,
    readRecents(root).filter((r) => !sameItem(r, ref)),
  );
}

/** `from` becomes `to` (named `name`, else keeping its name); entries already at `to` go. */
export function renameRecent(root: string, from: PlaceRef, to: PlaceRef, name?: string): void {
  const next = renamedRefs(readRecents(root), from, to, name);
  if (next) store(root, next);
}

/** Drops the entries of `folderRoot` below `folder`. */
export function removeRecentsUnder(root: string, folderRoot: string, folder: string): void {
  const list = readRecents(root);
  const next = list.filter((r) => !refBelow(r, folderRoot, folder));
  if (next.length !== list.length) store(root, next);
}

export function useRecents(root: string): ItemRef[] {
  return useStored(recentsKey(root), () => readRecents(root));
}

/** What a reference list becomes after a rename, move or deletion (favourites and recents alike). */
export function applyRefChange(list: readonly ItemRef[], change: PathChange): ItemRef[] {
  const at = (relPath: string) => ({ root: change.root, relPath });
  switch (change.type) {
    case "rename": {
      const old = list.find((r) => sameItem(r, at(change.from)));
      return renamedRefs(list, at(change.from), at(change.to), followedName(old?.name, change.from, change.to)) ?? [...list];
    }
    case "delete":
      return list.filter((r) => !sameItem(r, at(change.relPath)));
    case "renameFolder":
      return movedRefs(list, change.root, change.from, change.to);
    case "deleteFolder":
      return list.filter((r) => !refBelow(r, change.root, change.folder));
    default:
      return [...list];
  }
}

registerReferenceStore("recents", (change, { mainRoot }) => {
  const list = readRecents(mainRoot);
  const next = applyRefChange(list, change);
  if (JSON.stringify(next) !== JSON.stringify(list)) store(mainRoot, next);
});
