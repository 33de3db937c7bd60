// How the reference projection names what it holds. Documents are keyed by their root and path
// as Linux spells them: "A.md" and "a.md" are two files, so case is kept.
import { normalizeRoot } from "@/lib/paths";

import { hashJsonStrings64, hashText64 } from "@/lib/hash";

/**
 * A path as a pointer names it, compared: trimmed, NFC, "/" separators, no leading "./". A
 * leading "/" stays: locators begin with the root.
 */
export function normalizeRefPath(path: string): string {
  return path.trim().normalize("NFC").replace(/\\/g, "/").replace(/^\.\//, "");
}

/** "note" for ".md" (any case), "mindmap" for ".xmind", else "file". */
export function documentKind(path: string): "note" | "mindmap" | "file" {
  const lower = path.toLowerCase();
  return lower.endsWith(".md") ? "note" : lower.endsWith(".xmind") ? "mindmap" : "file";
}

/** The text after the last "/", or the whole path when that is empty. */
export function lastSegment(path: string): string {
  const tail = path.slice(path.lastIndexOf("/") + 1);
  return tail === "" ? path : tail;
}

// A workspace has a handful of roots and the projection names each a hundred thousand times.
const normalRoots = new Map<string, string>();
function rootOf(root: string): string {
  let normal = normalRoots.get(root);
  if (normal === undefined) {
    normal = normalizeRoot(root);
    if (normalRoots.size > 1000) normalRoots.clear();
    normalRoots.set(root, normal);
  }
  return normal;
}

/** Where a document lives: the normalised root, "::" and the path. */
export function documentLocator(root: string, relPath: string): string {
  return `${rootOf(root)}::${relPath}`;
}

export function documentResourceId(root: string, relPath: string): string {
  return `document:${hashText64(`${rootOf(root)}\u0000${normalizeRefPath(relPath)}`)}`;
}

export function entityResourceId(kind: string, id: string): string {
  return `${kind}:${id.trim()}`;
}

export function referenceOccurrenceId(sourceId: string, targetId: string, kind: string, location: string, targetLocator: string): string {
  return `reference:${hashJsonStrings64([sourceId, targetId, kind, location, targetLocator])}`;
}
