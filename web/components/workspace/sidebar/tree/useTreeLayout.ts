import { useEffect, useMemo, useState } from "react";

import { runLayout, TreeLayout, type TreeListing, type TreeNode, type TreeSort } from "@/lib/workspace/sidebar";

/**
 * The tree of a folder's listings, laid out in slices after its first rows are shown. Answers
 * the layout (its rows, row count and nodes) and the stage reached (it changes as slices finish).
 */
export function useTreeLayout(listing: TreeListing, sort: TreeSort, isPinned: (n: TreeNode) => boolean) {
  const layout = useMemo(() => new TreeLayout(listing, sort, isPinned), [listing, sort, isPinned]);
  const [stage, setStage] = useState(0);
  useEffect(() => runLayout(layout, () => setStage((n) => n + 1)), [layout]);
  return { layout, stage };
}
