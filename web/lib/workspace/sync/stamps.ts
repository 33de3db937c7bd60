// Sync stamps: per file and root, the `updatedAt` this device last applied or wrote.
import { writeTolerant } from "@/lib/client";

export function syncStampKey(relPath: string, root: string): string {
  return `orvane:meta-sync:${relPath}:${root}`;
}

/** The stamp, or null when missing, unreadable or not a decimal number. */
export function readSyncStamp(relPath: string, root: string): number | null {
  let text: string | null;
  try {
    text = localStorage.getItem(syncStampKey(relPath, root));
  } catch {
    return null;
  }
  if (text == null || text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

/** Stores the stamp as decimal text; answers false when local storage refused it. */
export function writeSyncStamp(relPath: string, root: string, stamp: number): boolean {
  return writeTolerant(syncStampKey(relPath, root), String(stamp));
}
