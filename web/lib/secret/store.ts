// The unlocked secret notes of this page: the data key, the envelope as last written, the
// plaintext and the meta of each, in memory only (nothing of it is ever stored, so every entry
// ends with the page). Entries are keyed by the document's reference key, so that two different
// (root, path) pairs can never share one. `nonce` grows each time an entry is set anew (an
// unlock or a conversion), which is when the editor over it starts over; saves update an entry
// in place.
import { useSyncExternalStore } from "react";

import { normalizeRoot, referenceKey } from "@/lib/paths";
import { remapRef, type NoteMeta, type PathChange } from "@/lib/workspace";

import type { SecretEnvelope, SecretPayload } from "./envelope";

export interface UnlockEntry {
  root: string;
  relPath: string;
  dek: CryptoKey;
  envelope: SecretEnvelope;
  payload: SecretPayload;
  meta: NoteMeta;
  nonce: number;
}

export type UnlockValue = Omit<UnlockEntry, "root" | "relPath" | "nonce">;

const entries = new Map<string, UnlockEntry>();
const listeners = new Set<() => void>();
let nonce = 0;

const changed = () => [...listeners].forEach((l) => l());

export const unlockKey = referenceKey;

export function getUnlockEntry(root: string, relPath: string): UnlockEntry | undefined {
  return entries.get(unlockKey(root, relPath));
}

/** Sets the entry anew (a fresh nonce). */
export function setUnlockEntry(root: string, relPath: string, value: UnlockValue): UnlockEntry {
  const entry = { ...value, root, relPath, nonce: ++nonce };
  entries.set(unlockKey(root, relPath), entry);
  changed();
  return entry;
}

/** Changes an existing entry in place (its nonce stays); nothing when there is none. */
export function updateUnlockEntry(root: string, relPath: string, patch: Partial<UnlockValue>): void {
  const key = unlockKey(root, relPath);
  const entry = entries.get(key);
  if (!entry) return;
  entries.set(key, { ...entry, ...patch });
  changed();
}

export function deleteUnlockEntry(root: string, relPath: string): void {
  if (entries.delete(unlockKey(root, relPath))) changed();
}

/**
 * Follows a rename or move (the entry moves to the new path, its nonce kept so that the editor
 * goes on) and a deletion (the entry ends).
 */
export function applyUnlockPathChange(change: PathChange): void {
  let moved = false;
  for (const [key, entry] of [...entries]) {
    if (normalizeRoot(entry.root) !== normalizeRoot(change.root)) continue;
    const to = remapRef({ root: entry.root, relPath: entry.relPath }, change);
    if (to && to.relPath === entry.relPath) continue;
    entries.delete(key);
    if (to) entries.set(unlockKey(to.root, to.relPath), { ...entry, relPath: to.relPath });
    moved = true;
  }
  if (moved) changed();
}

export function subscribeUnlocks(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Forgets every entry (tests; a closed workspace). */
export function clearUnlocks(): void {
  if (entries.size === 0) return;
  entries.clear();
  changed();
}

/** The entry of a note, re-rendering on every change of the store. */
export function useUnlockEntry(root: string, relPath: string): UnlockEntry | undefined {
  const read = () => (root ? getUnlockEntry(root, relPath) : undefined);
  return useSyncExternalStore(subscribeUnlocks, read, read);
}
