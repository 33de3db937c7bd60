// The seam through which the master agent offers to write a workspace's information: the panel's
// "Write with the master agent" runs the analyzer a feature provides, with the panel's own writer
// for the fields it fills. Without an analyzer the panel offers nothing.
import { useSyncExternalStore } from "react";

import type { WorkspaceInfoPatch } from "./record";

export interface WorkspaceAnalyzer {
  /** Runs the analysis of `root`; answers the text to show afterwards, or "" for none. */
  analyze(root: string, writeInfo: (patch: WorkspaceInfoPatch) => void): Promise<string>;
  /** Whether an analysis of `root` runs. */
  running(root: string): boolean;
  subscribe(listener: () => void): () => void;
}

let analyzer: WorkspaceAnalyzer | null = null;
const listeners = new Set<() => void>();
const changed = () => [...listeners].forEach((l) => l());

/** Installs the analyzer; answers the function that takes it back. */
export function provideWorkspaceAnalyzer(next: WorkspaceAnalyzer): () => void {
  analyzer = next;
  changed();
  return () => {
    if (analyzer !== next) return;
    analyzer = null;
    changed();
  };
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  const off = analyzer?.subscribe(listener);
  return () => {
    listeners.delete(listener);
    off?.();
  };
};

/** The provided analyzer and whether it runs for `root`. */
export function useWorkspaceAnalyzer(root: string): { analyzer: WorkspaceAnalyzer | null; running: boolean } {
  const current = useSyncExternalStore(
    subscribe,
    () => analyzer,
    () => null,
  );
  const running = useSyncExternalStore(
    subscribe,
    () => !!analyzer?.running(root),
    () => false,
  );
  return { analyzer: current, running };
}
