// What each workspace had open (the right-hand panel of a feature, and whatever a feature's views
// keep under their ids), remembered in process memory while the user switches between workspaces.
import { normalizeRoot } from "@/lib/paths";

/** The right side's panel other than the document tools (a feature's, by id), or null. */
export type RightPanel = string | null;

export interface ViewMemory {
  panel: RightPanel;
  /** What a feature's view keeps, under the view's id. */
  [view: string]: unknown;
}

export const DEFAULT_VIEW_MEMORY: Readonly<ViewMemory> = Object.freeze({ panel: null });

const memory = new Map<string, ViewMemory>();

export function rememberView(root: string, entry: ViewMemory): void {
  if (!root) return;
  memory.set(normalizeRoot(root), { ...entry });
}

/** The entry remembered for `root`, else the default. */
export function recallView(root: string): ViewMemory {
  const entry = root ? memory.get(normalizeRoot(root)) : undefined;
  return { ...(entry ?? DEFAULT_VIEW_MEMORY) };
}

/** Stores `current` under the old root and answers the new root's entry. */
export function switchViewMemory(oldRoot: string | null, newRoot: string | null, current: ViewMemory): ViewMemory {
  if (oldRoot) rememberView(oldRoot, current);
  return newRoot ? recallView(newRoot) : { ...DEFAULT_VIEW_MEMORY };
}

/** Forgets everything (tests). */
export function resetViewMemory(): void {
  memory.clear();
}
