import { useQueryClient } from "@tanstack/react-query";
import { type DragEvent, useState } from "react";

import { errorText } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";
import { importFiles } from "@/lib/workspace/data";
import { FILE_DRAG_TYPE, MOVE_DRAG_TYPE, SYSTEM_FILES_DRAG_TYPE } from "@/lib/workspace/dragTypes";
import {
  type DragSource,
  dropTargetOf,
  isDocument,
  type Listing,
  moveToOtherFolder,
  moveWithinFolder,
  nodeRelPath,
  type TreeNode,
  type TreeRow,
} from "@/lib/workspace/sidebar";
import { showNotice } from "@/lib/workspace/store/toasts";

/** The drag in progress, so that a drop in another folder's tree knows its root and rows. */
let currentDrag: { root: string; sources: DragSource[] } | null = null;

function sourceOf(node: TreeNode): DragSource {
  return { key: node.file ? node.file.relPath : node.key, isFile: node.file != null };
}

function accepts(e: DragEvent): boolean {
  const types = Array.from(e.dataTransfer?.types ?? []);
  return types.includes(MOVE_DRAG_TYPE) || types.includes(SYSTEM_FILES_DRAG_TYPE);
}

interface TreeDragOptions {
  root: string;
  mainRoot: string;
  listing: Listing;
  docRows(): readonly TreeRow[];
  selection: ReadonlySet<string>;
  clearSelection(): void;
  openFolder(folder: string): void;
}

/**
 * Dragging rows of the tree: a selected row takes the whole selection along, a document also
 * travels as a file for the editor. A drop on a folder ("" for the top) moves the rows there,
 * within this folder or from another of the workspace's folders, or imports files from the system.
 */
export function useTreeDrag({ root, mainRoot, listing, docRows, selection, clearSelection, openFolder }: TreeDragOptions) {
  const queryClient = useQueryClient();
  const [dropKey, setDropKey] = useState<string | null>(null);

  const onDragStart = (e: DragEvent, node: TreeNode) => {
    const id = nodeRelPath(node);
    const many = id !== "" && selection.has(id) && selection.size > 1;
    const sources = many
      ? docRows()
          .filter((r) => selection.has(nodeRelPath(r.node)))
          .map((r) => sourceOf(r.node))
      : [sourceOf(node)];
    currentDrag = { root, sources };
    e.dataTransfer.effectAllowed = "move";
    e.dataTransfer.setData(MOVE_DRAG_TYPE, sources[0].key);
    if (isDocument(node)) {
      const kind = node.file ? node.file.kind : "markdown";
      e.dataTransfer.setData(
        FILE_DRAG_TYPE,
        JSON.stringify({ root, relPath: id, name: node.file ? node.file.name : node.name, kind, isFile: node.file != null }),
      );
    }
  };
  const onDragOver = (e: DragEvent, target: string) => {
    if (!accepts(e)) return;
    e.preventDefault();
    e.stopPropagation();
    if (dropKey !== target) setDropKey(target);
  };
  const onDragLeave = (e: DragEvent) => {
    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDropKey(null);
  };
  const onDrop = async (e: DragEvent, target: string) => {
    if (!accepts(e)) return;
    e.preventDefault();
    e.stopPropagation();
    setDropKey(null);
    const drag = currentDrag;
    currentDrag = null;
    const dropped = Array.from(e.dataTransfer.files ?? []);
    try {
      if (!Array.from(e.dataTransfer.types).includes(MOVE_DRAG_TYPE) && dropped.length > 0) {
        await importFiles(queryClient, root, { files: dropped, destDir: target });
        openFolder(target);
      } else if (drag && normalizeRoot(drag.root) === normalizeRoot(root)) {
        clearSelection();
        if (await moveWithinFolder(queryClient, mainRoot, root, drag.sources, target, listing)) openFolder(target);
      } else if (drag) {
        clearSelection();
        await moveToOtherFolder(queryClient, mainRoot, { sourceRoot: drag.root, destRoot: root, sources: drag.sources, destFolderKey: target });
      }
    } catch (err) {
      showNotice(errorText(err));
    }
  };

  return {
    /** A drag hovers over the top of the tree (not over a folder in it). */
    overTop: dropKey === "",
    /** A drag hovers over this row's folder. */
    isDropRow: (node: TreeNode) => dropKey != null && dropKey !== "" && dropKey === dropTargetOf(node) && !node.file,
    onDragStart,
    onDragOver,
    onDragLeave,
    onDrop,
  };
}
