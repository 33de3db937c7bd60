// The reference fan-out: every front-end store that holds document paths joins this registry,
// and the frame sends each rename, move and delete through it once, so that no store is missed.
import type { PathChange } from "./docRef";

export type { PathChange } from "./docRef";

export interface FanOutContext {
  /** The main root of the open workspace (its per-workspace keys hold the references). */
  mainRoot: string;
}

export type ReferenceStore = (change: PathChange, context: FanOutContext) => void | Promise<void>;

const stores = new Map<string, ReferenceStore>();

/** Joins a store under `name` (a later join of the same name replaces it); answers the leave function. */
export function registerReferenceStore(name: string, store: ReferenceStore): () => void {
  stores.set(name, store);
  return () => {
    if (stores.get(name) === store) stores.delete(name);
  };
}

export function registeredReferenceStores(): string[] {
  return [...stores.keys()];
}

/**
 * Sends every change, in order, to every joined store. A store that fails does not keep the
 * others from updating; the failures are returned by store name.
 */
export async function fanOutChanges(mainRoot: string, changes: readonly PathChange[]): Promise<Array<{ store: string; error: unknown }>> {
  const failures: Array<{ store: string; error: unknown }> = [];
  for (const change of changes) {
    for (const [name, store] of [...stores]) {
      try {
        await store(change, { mainRoot });
      } catch (error) {
        failures.push({ store: name, error });
      }
    }
  }
  return failures;
}

/** A file or note renamed or moved: each pair from -> to in `root`. */
export function fanOutRename(mainRoot: string, root: string, pairs: ReadonlyArray<{ from: string; to: string }>) {
  return fanOutChanges(
    mainRoot,
    pairs.map((p) => ({ type: "rename", root, from: p.from, to: p.to })),
  );
}

/** Files or notes deleted in `root`. */
export function fanOutDelete(mainRoot: string, root: string, relPaths: readonly string[]) {
  return fanOutChanges(
    mainRoot,
    relPaths.map((relPath) => ({ type: "delete", root, relPath })),
  );
}

/** A folder renamed or moved: everything under it follows. */
export function fanOutFolderRename(mainRoot: string, root: string, from: string, to: string) {
  return fanOutChanges(mainRoot, [{ type: "renameFolder", root, from, to }]);
}

/** A folder deleted: everything under it is dropped. */
export function fanOutFolderDelete(mainRoot: string, root: string, folder: string) {
  return fanOutChanges(mainRoot, [{ type: "deleteFolder", root, folder }]);
}
