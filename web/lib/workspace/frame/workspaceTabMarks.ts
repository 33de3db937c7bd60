// What features show on a workspace tab, after its name (the git state's dot, for one), and the
// sources that mark a workspace's tab busy.
import { useEffect, useReducer, type ComponentType } from "react";

import { byOrder, createRegistry, useRegistry } from "./registry";

export interface WorkspaceTabMarkProps {
  /** The workspace the tab stands for (its main root). */
  root: string;
}

export interface WorkspaceTabMark {
  id: string;
  order?: number;
  /** The mark; it may render nothing. */
  component: ComponentType<WorkspaceTabMarkProps>;
}

export const workspaceTabMarks = createRegistry<WorkspaceTabMark>(byOrder);

export function registerWorkspaceTabMark(mark: WorkspaceTabMark): () => void {
  return workspaceTabMarks.register(mark);
}

/** A source of busy workspaces (work running for them): their tabs read as busy. */
export interface WorkspaceBusySource {
  id: string;
  subscribe(listener: () => void): () => void;
  /** The normalised roots that are busy now. */
  busyRoots(): ReadonlySet<string>;
}

export const workspaceBusySources = createRegistry<WorkspaceBusySource>();

export function registerWorkspaceBusy(source: WorkspaceBusySource): () => void {
  return workspaceBusySources.register(source);
}

/** Whether any source reports the normalised root busy, re-rendering the caller on every change. */
export function useBusyRoots(): (normalizedRoot: string) => boolean {
  const sources = useRegistry(workspaceBusySources);
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const offs = sources.map((s) => s.subscribe(bump));
    return () => offs.forEach((off) => off());
  }, [sources]);
  const busy = new Set<string>();
  for (const s of sources) for (const r of s.busyRoots()) busy.add(r);
  return (root) => busy.has(root);
}
