import { useEffect, useRef } from "react";
import { type SyncCoercions, type StoreSyncSpec, withCoercions } from "./files";
import { startStoreSync } from "./storeSync";

/** A synchronisation of its own that a store starts with the generic ones; the answer stops it. */
export type ExtraSync = (root: string) => () => void;

const extras = new Set<ExtraSync>();

/** Adds a store's own synchronisation (one that does not fit the generic one); answers the removal. */
export function registerWorkspaceSync(start: ExtraSync): () => void {
  extras.add(start);
  return () => void extras.delete(start);
}

/**
 * Starts the generic synchronisations of the synchronised files for a main root and the registered
 * synchronisations of their own; the answer stops them all.
 */
export function startWorkspaceSync(root: string, coercions?: SyncCoercions): () => void {
  const syncs = withCoercions(coercions).map((spec) => startStoreSync(root, spec));
  const others = [...extras].map((start) => start(root));
  return () => {
    syncs.forEach((s) => s.stop());
    others.forEach((stop) => stop());
  };
}

/** Synchronises one store while mounted; restarts when the root or the file changes. */
export function useStoreSync(root: string, spec: StoreSyncSpec): void {
  const specRef = useRef(spec);
  specRef.current = spec;
  useEffect(() => {
    const sync = startStoreSync(root, specRef.current);
    return () => sync.stop();
  }, [root, spec.relPath]);
}

/**
 * Synchronises the workspace's `.orvane` files while mounted, for the main root it is given;
 * the coercions are read when the root changes.
 */
export function useWorkspaceSync(root: string, coercions?: SyncCoercions): void {
  const coercionsRef = useRef(coercions);
  coercionsRef.current = coercions;
  useEffect(() => startWorkspaceSync(root, coercionsRef.current), [root]);
}
