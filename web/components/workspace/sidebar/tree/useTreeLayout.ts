import { useEffect, useMemo, useState } from "react";

import { runLayout, TreeLayout, type TreeListing, type TreeNode, type TreeSort } from "@/lib/workspace/sidebar";

const NO_NODES: readonly TreeNode[] = [];

/**
 * The tree of a folder's listings, laid out in slices after its first rows are shown. Answers
 * the layout (its rows and row count), the stage reached (it changes as slices finish), and the
 * whole tree for finding nodes: once built, or until then the tree of the listings before.
 */
export function useTreeLayout(listing: TreeListing, sort: TreeSort, isPinned: (n: TreeNode) => boolean) {
  const layout = useMemo(() => new TreeLayout(listing, sort, isPinned), [listing, sort, isPinned]);
  const [stage, setStage] = useState(0);
  useEffect(() => runLayout(layout, () => setStage((n) => n + 1)), [layout]);
  const current = layout.tree ?? layout.built;
  const [kept, setKept] = useState<readonly TreeNode[]>(NO_NODES);
  if (current && current !== kept) setKept(current);
  return { layout, stage, tree: current ?? kept };
}
