// Sync stamps: per file and root, the `updatedAt` this device last applied or wrote.
import { writeTolerant } from "@/lib/client";
import { STAMP_FUTURE_LIMIT_MS } from "./envelope";

export function syncStampKey(relPath: string, root: string): string {
  return `orvane:meta-sync:${relPath}:${root}`;
}

/**
 * A stamp kept in local storage under `key`, or null when missing, unreadable, not a decimal
 * number, or more than a day ahead of now: such a stamp came from a file stamped in the far
 * future, and counting it would keep every later file from being applied.
 */
export function readStoredStamp(key: string): number | null {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return null;
  }
  if (text == null || text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) && n <= Date.now() + STAMP_FUTURE_LIMIT_MS ? n : null;
}

/** The stamp of a file for a root, as `readStoredStamp` reads it. */
export function readSyncStamp(relPath: string, root: string): number | null {
  return readStoredStamp(syncStampKey(relPath, root));
}

/** Stores the stamp as decimal text; answers false when local storage refused it. */
export function writeSyncStamp(relPath: string, root: string, stamp: number): boolean {
  return writeTolerant(syncStampKey(relPath, root), String(stamp));
}
