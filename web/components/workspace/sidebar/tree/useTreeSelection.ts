import { type KeyboardEvent as ReactKeyboardEvent, type MouseEvent as ReactMouseEvent, useRef, useState } from "react";

import { isDocument, nodeRelPath, type TreeNode, type TreeRow } from "@/lib/workspace/sidebar";

interface TreeSelectionOptions {
  /** The document rows in view, in order (the range a shift-click selects runs over these). */
  docRows(): readonly TreeRow[];
  setOpen(key: string, open: boolean): void;
  open(node: TreeNode): void;
}

/**
 * The documents selected in the tree, by path. A click on a folder opens or closes it; on a
 * document it opens it, with Shift it selects the range from the last one clicked, with Ctrl or
 * Cmd it adds or removes that one. On the tree, Ctrl/Cmd+A selects every document in view and
 * Escape clears the selection.
 */
export function useTreeSelection({ docRows, setOpen, open }: TreeSelectionOptions) {
  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  const anchor = useRef<string | null>(null);

  const onRowClick = (e: ReactMouseEvent, row: TreeRow) => {
    const node = row.node;
    if (!isDocument(node)) {
      setOpen(node.key, !row.expanded);
      return;
    }
    const id = nodeRelPath(node);
    if (e.shiftKey && anchor.current) {
      const ids = docRows().map((r) => nodeRelPath(r.node));
      const a = ids.indexOf(anchor.current);
      const b = ids.indexOf(id);
      if (a >= 0 && b >= 0) {
        setSelection(new Set(ids.slice(Math.min(a, b), Math.max(a, b) + 1)));
        return;
      }
    }
    if (e.metaKey || e.ctrlKey) {
      const next = new Set(selection);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      setSelection(next);
      anchor.current = id;
      return;
    }
    setSelection(new Set());
    anchor.current = id;
    open(node);
  };

  const onKeyDown = (e: ReactKeyboardEvent) => {
    const target = e.target as HTMLElement;
    if (target.isContentEditable || target.tagName === "INPUT" || target.tagName === "TEXTAREA") return;
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "a") {
      e.preventDefault();
      setSelection(new Set(docRows().map((r) => nodeRelPath(r.node))));
    } else if (e.key === "Escape" && selection.size > 0) {
      setSelection(new Set());
    }
  };

  const clearSelection = () => setSelection(new Set());

  return { selection, onRowClick, onKeyDown, clearSelection };
}
