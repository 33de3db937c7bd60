// Whether each share's item is still in its workspace, and how often each page was viewed.
// Both are cached: the local status for 10 s, the view counts for 30 s.
import { getWorkspaceApi } from "@/lib/workspace";

import { entryKind, statusPath, type SharedEntry } from "./model";
import { views } from "./shareClient";

export type LocalStatus = "available" | "missing" | "unavailable";
export const STATUS_CACHE_MS = 10_000;
export const VIEWS_CACHE_MS = 30_000;

interface Listing {
  notes: Set<string>;
  files: Set<string>;
  folders: Set<string>;
}

const listings = new Map<string, { at: number; listing: Promise<Listing | null> }>();

function listingOf(root: string, now: number): Promise<Listing | null> {
  const hit = listings.get(root);
  if (hit && now - hit.at < STATUS_CACHE_MS) return hit.listing;
  const api = getWorkspaceApi(root);
  const listing = Promise.all([api.listNotes(), api.listFiles(), api.listFolders()]).then(
    ([n, f, d]) => ({ notes: new Set(n.map((x) => statusPath(x.relPath))), files: new Set(f.map((x) => statusPath(x.relPath))), folders: new Set(d.map(statusPath)) }),
    () => null,
  );
  listings.set(root, { at: now, listing });
  return listing;
}

/** Forgets the cached listings (after a deletion the manager should see at once). */
export function forgetShareStatus(): void {
  listings.clear();
}

/** The local status of each share id. */
export async function localStatus(entries: readonly SharedEntry[], now = Date.now()): Promise<Record<string, LocalStatus>> {
  const roots = [...new Set(entries.map((e) => e.root))];
  const byRoot = new Map(await Promise.all(roots.map(async (r) => [r, await listingOf(r, now)] as const)));
  const out: Record<string, LocalStatus> = {};
  for (const e of entries) {
    const l = byRoot.get(e.root);
    if (!l) {
      out[e.shareId] = "unavailable";
      continue;
    }
    const p = statusPath(e.relPath);
    const kind = entryKind(e);
    const present = kind === "folder" ? p === "" || l.folders.has(p) : kind === "markdown" ? l.notes.has(p) : l.files.has(p);
    out[e.shareId] = present ? "available" : "missing";
  }
  return out;
}

let viewsCache: { at: number; key: string; counts: Promise<Record<string, number> | null> } | null = null;

/** The view counts of the ids; null when they could not be read. */
export function viewCounts(ids: readonly string[], now = Date.now()): Promise<Record<string, number> | null> {
  const key = [...ids].sort().join("\u0000");
  if (viewsCache && viewsCache.key === key && now - viewsCache.at < VIEWS_CACHE_MS) return viewsCache.counts;
  const counts = views(ids).catch(() => null);
  viewsCache = { at: now, key, counts };
  return counts;
}
