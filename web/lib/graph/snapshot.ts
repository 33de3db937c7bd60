// The short-lived ontology snapshot per workspace that agent prompts read: kept here, beside the
// client, so that every change to a workspace's ontology can drop it.
import { normalizeRoot } from "@/lib/paths";

/** How long a snapshot is reused. */
export const SNAPSHOT_MS = 60_000;

interface Entry {
  at: number;
  value: unknown;
}

const snapshots = new Map<string, Entry>();

/** The root's snapshot while it is younger than SNAPSHOT_MS, else undefined. */
export function readOntologySnapshot<T>(root: string, now = Date.now()): T | undefined {
  const entry = snapshots.get(normalizeRoot(root));
  return entry && now - entry.at < SNAPSHOT_MS ? (entry.value as T) : undefined;
}

export function storeOntologySnapshot(root: string, value: unknown, now = Date.now()): void {
  snapshots.set(normalizeRoot(root), { at: now, value });
}

/** Drops the snapshot of one root, or of every root when none is given. */
export function clearOntologySnapshot(root?: string): void {
  if (root === undefined) snapshots.clear();
  else snapshots.delete(normalizeRoot(root));
}
