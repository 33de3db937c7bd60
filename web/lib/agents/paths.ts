// Workspace paths kept in the hub's records (result documents, result links), and how they follow
// the renames and moves of the files they name.
import { type PathChange, remapRef } from "@/lib/workspace";

/** A web address: letters, then "://". */
export function isWebAddress(href: string): boolean {
  return /^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(href);
}

/** A path as the result-document index compares it: NFC, "/" separators, no "./" or trailing "/", lower case. */
export function normalizeDocPath(path: string): string {
  return path
    .normalize("NFC")
    .replace(/\\/g, "/")
    .replace(/^(?:\.\/)+/, "")
    .replace(/\/+$/, "")
    .toLowerCase();
}

/**
 * The path a workspace-relative `path` of the main root has after `change`; the same path when
 * the change does not touch it or deletes it (a record keeps naming what it produced).
 */
export function followPath(path: string, change: PathChange, mainRoot: string): string {
  if (change.type === "delete" || change.type === "deleteFolder") return path;
  const next = remapRef({ root: mainRoot, relPath: path }, change);
  return next ? next.relPath : path;
}

/** The list after `change`, or null when no path in it changed. */
export function followPaths(paths: readonly string[] | undefined, change: PathChange, mainRoot: string): string[] | null {
  if (!paths || paths.length === 0) return null;
  const next = paths.map((p) => followPath(p, change, mainRoot));
  return next.some((p, i) => p !== paths[i]) ? next : null;
}

/** A result link after `change` (web addresses stay), or null when it did not change. */
export function followHref(href: string | undefined, change: PathChange, mainRoot: string): string | null {
  if (!href || isWebAddress(href)) return null;
  const next = followPath(href, change, mainRoot);
  return next !== href ? next : null;
}
