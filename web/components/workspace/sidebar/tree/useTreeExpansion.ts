import { useCallback, useEffect } from "react";

import { ancestorKeys, type TreeNode, useExpanded } from "@/lib/workspace/sidebar";

/** Finds the node of a document relPath, or of a folder key, in the tree shown. */
export type FindNode = (relPathOrKey: string, folder?: boolean) => TreeNode | null;

/**
 * The folders open in the tree of `root` (kept per root), with a toggle and a way to open several
 * at once. The ancestors of the active document (`activeKey`) open by themselves once the tree
 * has nodes (`filled`).
 */
export function useTreeExpansion(root: string, find: FindNode, filled: boolean, activeKey: string | null) {
  const [expanded, setExpanded] = useExpanded(root);
  const setOpen = useCallback(
    (key: string, open: boolean) => {
      const next = new Set(expanded);
      if (open) next.add(key);
      else next.delete(key);
      setExpanded(next);
    },
    [expanded, setExpanded],
  );
  const expandAll = useCallback(
    (keys: readonly string[]) => {
      if (keys.every((k) => expanded.has(k))) return;
      setExpanded([...expanded, ...keys]);
    },
    [expanded, setExpanded],
  );
  /** Opens `folder` and its ancestors (nothing for the top, ""). */
  const openFolder = useCallback(
    (folder: string) => {
      if (folder) expandAll([...ancestorKeys(folder), folder]);
    },
    [expandAll],
  );

  useEffect(() => {
    if (!activeKey) return;
    const node = find(activeKey);
    if (node) expandAll(ancestorKeys(node.key));
    // only when the active document changes or the tree first fills, so a folder the user
    // collapses stays collapsed
  }, [activeKey, filled]);

  return { expanded, setOpen, expandAll, openFolder };
}
