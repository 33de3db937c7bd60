import { useEffect, useRef } from "react";
import { type SyncCoercions, type StoreSyncSpec, withCoercions } from "./files";
import { startStoreSync } from "./storeSync";

/** Starts the thirteen generic synchronisations for a main root; the answer stops them all. */
export function startWorkspaceSync(root: string, coercions?: SyncCoercions): () => void {
  const syncs = withCoercions(coercions).map((spec) => startStoreSync(root, spec));
  return () => syncs.forEach((s) => s.stop());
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
