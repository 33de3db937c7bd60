// The git views' two preferences in local storage: the changed files as a folder tree or a list,
// and the diff inline or side by side.
import { useCallback, useState } from "react";

export const FILE_TREE_KEY = "orvane:git-file-tree";
export const DIFF_MODE_KEY = "orvane:git-diff-mode";

export type DiffMode = "inline" | "split";

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // the choice holds for this view
  }
}

/** Tree unless "0" is stored. */
export const readFileTree = (): boolean => read(FILE_TREE_KEY) !== "0";
/** "split" when stored, "inline" for anything else. */
export const readDiffMode = (): DiffMode => (read(DIFF_MODE_KEY) === "split" ? "split" : "inline");

/** The file-tree preference, read once when the view mounts. */
export function useGitFileTree(): { tree: boolean; setTree: (tree: boolean) => void; toggle: () => void } {
  const [tree, set] = useState(readFileTree);
  const setTree = useCallback((next: boolean) => {
    write(FILE_TREE_KEY, next ? "1" : "0");
    set(next);
  }, []);
  const toggle = useCallback(() => set((prev) => (write(FILE_TREE_KEY, prev ? "0" : "1"), !prev)), []);
  return { tree, setTree, toggle };
}

export function useGitDiffMode(): { mode: DiffMode; setMode: (mode: DiffMode) => void; toggle: () => void } {
  const [mode, set] = useState(readDiffMode);
  const setMode = useCallback((next: DiffMode) => {
    write(DIFF_MODE_KEY, next);
    set(next);
  }, []);
  const toggle = useCallback(
    () =>
      set((prev) => {
        const next = prev === "split" ? "inline" : "split";
        write(DIFF_MODE_KEY, next);
        return next;
      }),
    [],
  );
  return { mode, setMode, toggle };
}
