// Item references of the favourites and the recents: {root, relPath, name?}, compared by the
// reference key (normalised root and path, case kept).
import { normalizeRelPath, normalizeRoot, referenceKey } from "@/lib/paths";

export interface ItemRef {
  root: string;
  relPath: string;
  name?: string;
}

export interface PlaceRef {
  root: string;
  relPath: string;
}

/** The reference list of a store of `root`: texts become items of that root; malformed items are dropped. */
export function coerceRefs(raw: unknown, root: string): ItemRef[] {
  if (!Array.isArray(raw)) return [];
  const out: ItemRef[] = [];
  for (const item of raw) {
    if (typeof item === "string") {
      if (item !== "") out.push({ root, relPath: item });
    } else if (typeof item === "object" && item !== null && typeof item.relPath === "string" && item.relPath !== "") {
      const ref: ItemRef = { root: typeof item.root === "string" && item.root !== "" ? item.root : root, relPath: item.relPath };
      if (typeof item.name === "string" && item.name !== "") ref.name = item.name;
      out.push(ref);
    }
  }
  return out;
}

export const sameItem = (a: PlaceRef, b: PlaceRef) => referenceKey(a.root, a.relPath) === referenceKey(b.root, b.relPath);

/** The folder path as compared: normalised, without a trailing "/". */
export const folderPath = (folder: string) => normalizeRelPath(folder).replace(/\/+$/, "");

/**
 * Whether `relPath` lies below `folder` (its normalised path followed by "/"); every path of
 * the root lies below the root itself (an empty folder).
 */
export function isBelow(relPath: string, folder: string): boolean {
  const f = folderPath(folder);
  return f === "" || normalizeRelPath(relPath).startsWith(`${f}/`);
}

/** Whether `ref` is an item of `root` below `folder`. */
export const refBelow = (ref: PlaceRef, root: string, folder: string) =>
  normalizeRoot(ref.root) === normalizeRoot(root) && isBelow(ref.relPath, folder);

/** A list after `from` was renamed to `to`: nothing changes unless `from` is there; then `to`'s own entries go. */
export function renamedRefs(list: readonly ItemRef[], from: PlaceRef, to: PlaceRef, name?: string): ItemRef[] | null {
  if (!list.some((r) => sameItem(r, from))) return null;
  return list
    .filter((r) => sameItem(r, from) || !sameItem(r, to))
    .map((r) => (sameItem(r, from) ? { ...r, root: to.root, relPath: to.relPath, ...(name ? { name } : {}) } : r));
}

/** The entries of `root` below `from` moved below `to`, each keeping the rest of its path. */
export function movedRefs(list: readonly ItemRef[], root: string, from: string, to: string): ItemRef[] {
  const f = folderPath(from);
  return list.map((r) => (refBelow(r, root, f) && f !== "" ? { ...r, relPath: folderPath(to) + normalizeRelPath(r.relPath).slice(f.length) } : r));
}

/** The name a document shows by: its last path segment without ".md". */
export const stemName = (relPath: string) => (relPath.split(/[\\/]/).pop() ?? "").replace(/\.md$/i, "");

/**
 * The name an entry takes when its document is renamed from `from` to `to`: a name that was
 * the old file name follows it; a name the user gave stays.
 */
export function followedName(name: string | undefined, from: string, to: string): string | undefined {
  return name != null && name === stemName(from) ? stemName(to) : undefined;
}
