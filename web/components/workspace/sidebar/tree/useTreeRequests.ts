import { useEffect, useMemo, useRef, useState } from "react";

import { normalizeRoot } from "@/lib/paths";
import { ancestorKeys, type MenuRequest, type RevealRequest, type TreeNode } from "@/lib/workspace/sidebar";

import type { FindNode } from "./useTreeExpansion";
import type { RowIndex } from "./useTreeWindow";

const REVEAL_MS = 1600;

/** Requests already handled, by root and nonce (a tree mounted again does not replay them). */
const handledRequests = new Set<string>();

interface TreeRequestsOptions {
  root: string;
  /** Finds nodes in the tree shown (a new one for each new tree). */
  find: FindNode;
  reveal: RevealRequest | null | undefined;
  menuRequest: MenuRequest | null | undefined;
  rowIndex: RowIndex;
  expandAll(keys: readonly string[]): void;
  scrollToKey(key: string): void;
  openMenu(node: TreeNode, x: number, y: number): void;
}

/**
 * Carries out the frame's requests for this tree, each once: a reveal opens the ancestors,
 * scrolls the row into view once it is rendered and highlights it for a moment; a menu request
 * opens the node's menu. Returns the key of the row highlighted (or null).
 */
export function useTreeRequests({ root, find, reveal, menuRequest, rowIndex, expandAll, scrollToKey, openMenu }: TreeRequestsOptions) {
  const [revealed, setRevealed] = useState<string | null>(null);
  const handled = useMemo(() => {
    const prefix = `${normalizeRoot(root)}\u0000`;
    return { has: (n: number) => handledRequests.has(prefix + n), add: (n: number) => void handledRequests.add(prefix + n) };
  }, [root]);

  const pendingScroll = useRef<string | null>(null);
  useEffect(() => {
    if (!reveal || handled.has(reveal.nonce) || normalizeRoot(reveal.root) !== normalizeRoot(root)) return;
    const node = find(reveal.relPath, reveal.kind === "folder");
    if (!node) return;
    handled.add(reveal.nonce);
    expandAll([...ancestorKeys(node.key), ...(reveal.kind === "folder" ? [node.key] : [])]);
    pendingScroll.current = node.key;
    setRevealed(node.key);
  }, [reveal, root, find, expandAll, handled]);
  useEffect(() => {
    if (revealed == null) return;
    const timer = setTimeout(() => setRevealed(null), REVEAL_MS);
    return () => clearTimeout(timer);
  }, [revealed]);
  useEffect(() => {
    if (pendingScroll.current && rowIndex.has(pendingScroll.current)) {
      scrollToKey(pendingScroll.current);
      pendingScroll.current = null;
    }
  }, [rowIndex, scrollToKey]);
  useEffect(() => {
    if (!menuRequest || handled.has(menuRequest.nonce) || normalizeRoot(menuRequest.root) !== normalizeRoot(root)) return;
    const node = find(menuRequest.relPath) ?? find(menuRequest.relPath, true);
    if (!node) return;
    handled.add(menuRequest.nonce);
    openMenu(node, menuRequest.x, menuRequest.y);
  }, [menuRequest, root, find, handled]);

  return revealed;
}
