"use client";

import { useCallback, useRef, useState } from "react";

import {
  CANCELLED,
  decideWorktree,
  leaves,
  newSessionId,
  newSplitLeaf,
  parseSessionPath,
  removeLeaf,
  sameFolder,
  sessionIdOfPath,
  setRatio,
  splitLeaf,
  terminalLayouts,
  terminalWorktreeClient,
  worktreePrompt,
  type SplitLayout,
  type SplitOrient,
  type SplitTree,
} from "@/lib/terminal";

function initial(rootPath: string, cwd?: string): SplitLayout {
  const saved = terminalLayouts.get(rootPath);
  if (saved) return saved;
  const id = sessionIdOfPath(rootPath);
  return { tree: { type: "leaf", id, path: rootPath, ...(cwd ? { cwd } : {}) }, focusedId: id };
}

/** The split view's tree and focus (saved on every change), and its split, remove and resize. */
export function useSplitState(rootPath: string, workspaceRoot: string, cwd: string | undefined, onClose: () => void) {
  const [layout, setLayout] = useState<SplitLayout>(() => initial(rootPath, cwd));
  const [createdId, setCreatedId] = useState<string | null>(null);
  const preparing = useRef(false);
  const latest = useRef(layout);
  latest.current = layout;
  const closed = useRef(false);

  const change = useCallback(
    (next: SplitLayout) => {
      latest.current = next;
      setLayout(next);
      terminalLayouts.set(rootPath, next);
    },
    [rootPath],
  );

  const split = useCallback(
    async (orient: SplitOrient) => {
      if (preparing.current) return;
      preparing.current = true;
      try {
        const { tree, focusedId } = latest.current;
        const focused = leaves(tree).find((l) => l.id === focusedId) ?? leaves(tree)[0];
        let folder = focused?.cwd || cwd || "";
        if (parseSessionPath(rootPath).kind === "local" && folder) {
          const n = leaves(tree).filter((l) => sameFolder(l.cwd || cwd || "", folder)).length;
          const answer = await decideWorktree(folder, n, { client: terminalWorktreeClient, ask: worktreePrompt.ask });
          if (answer === CANCELLED) return;
          folder = answer;
        }
        const leaf = newSplitLeaf(rootPath, workspaceRoot, folder);
        const now = latest.current;
        setCreatedId(leaf.id);
        change({ tree: splitLeaf(now.tree, focused.id, leaf, orient, newSessionId()), focusedId: leaf.id });
      } finally {
        preparing.current = false;
      }
    },
    [change, cwd, rootPath, workspaceRoot],
  );

  const remove = useCallback(
    (id: string) => {
      const { tree, focusedId } = latest.current;
      const next = removeLeaf(tree, id);
      if (!next) {
        if (!closed.current) {
          closed.current = true;
          onClose();
        }
        return;
      }
      change({ tree: next, focusedId: focusedId === id || !leaves(next).some((l) => l.id === focusedId) ? leaves(next)[0].id : focusedId });
    },
    [change, onClose],
  );

  const focus = useCallback(
    (id: string) => {
      if (latest.current.focusedId !== id) change({ ...latest.current, focusedId: id });
    },
    [change],
  );

  const resize = useCallback(
    (splitId: string, ratio: number) => change({ ...latest.current, tree: setRatio(latest.current.tree, splitId, ratio) as SplitTree }),
    [change],
  );

  return { layout, createdId, split, remove, focus, resize };
}
