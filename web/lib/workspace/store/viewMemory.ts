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
/** Keys a feature's view keeps itself (`keepView`): the frame's own entry never overwrites them. */
const kept = new Set<string>();

export function rememberView(root: string, entry: ViewMemory): void {
  if (!root) return;
  const key = normalizeRoot(root);
  const before = memory.get(key);
  const next: ViewMemory = { ...entry };
  for (const k of kept) {
    if (before && k in before) next[k] = before[k];
    else delete next[k];
  }
  memory.set(key, next);
}

/** A feature's view keeps `patch` for `root` as it changes (the hub's open state and section). */
export function keepView(root: string, patch: Record<string, unknown>): void {
  if (!root) return;
  const key = normalizeRoot(root);
  for (const k of Object.keys(patch)) kept.add(k);
  memory.set(key, { ...(memory.get(key) ?? DEFAULT_VIEW_MEMORY), ...patch });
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
  kept.clear();
}
