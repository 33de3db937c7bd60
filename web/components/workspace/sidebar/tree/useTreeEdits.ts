import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import {
  createFolder,
  deleteDocument,
  deleteFolderTree,
  isDocument,
  type Listing,
  newFolderPath,
  nodeRelPath,
  planFileRename,
  planFolderRename,
  planNoteRename,
  runSteps,
  type TreeNode,
} from "@/lib/workspace/sidebar";
import { showNotice } from "@/lib/workspace/store/toasts";
import { openDocument, openNewNote } from "@/lib/workspace/tabs";

interface TreeEditsOptions {
  root: string;
  mainRoot: string;
  listing: Listing;
  openFolder(folder: string): void;
}

/**
 * What the tree changes: opening and creating documents and folders, the row being renamed in
 * place and the rename it commits, deleting. A failure shows as a notice.
 */
export function useTreeEdits({ root, mainRoot, listing, openFolder }: TreeEditsOptions) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  /** The key of the row whose name is being edited. */
  const [renaming, setRenaming] = useState<string | null>(null);

  const open = useCallback(
    (node: TreeNode) => {
      const relPath = nodeRelPath(node);
      if (relPath) openDocument({ root, relPath }, { name: node.file ? node.file.name : node.name });
    },
    [root],
  );

  const newNote = useCallback(
    (folder: string, name?: string) => {
      openNewNote(
        root,
        listing.notes.map((n) => n.relPath),
        { folder, ...(name ? { name } : {}) },
      );
      openFolder(folder);
    },
    [root, listing, openFolder],
  );

  /** Creates "New Folder…" in `parent`, opens the parent and starts renaming the new folder. */
  const newFolder = useCallback(
    async (parent: string) => {
      const path = newFolderPath(parent, listing);
      try {
        await createFolder(queryClient, root, path);
        openFolder(parent);
        setRenaming(path);
      } catch (e) {
        showNotice(errorText(e));
      }
    },
    [listing, queryClient, root, openFolder],
  );

  const commitRename = useCallback(
    async (node: TreeNode, value: string) => {
      setRenaming(null);
      const steps = node.file
        ? planFileRename(node.file.relPath, value, listing)
        : node.entry
          ? planNoteRename(node.entry.relPath, value, listing)
          : planFolderRename(node.key, value, listing);
      if (!steps) return;
      try {
        await runSteps(queryClient, mainRoot, root, steps);
      } catch (e) {
        showNotice(errorText(e));
      }
    },
    [listing, queryClient, mainRoot, root],
  );

  /** Deletes a document at once, a folder and all inside it after asking. */
  const remove = useCallback(
    async (node: TreeNode) => {
      try {
        if (isDocument(node)) await deleteDocument(queryClient, mainRoot, root, nodeRelPath(node), node.file != null);
        else if (window.confirm(t("folder.deleteConfirm", { key: node.key }))) await deleteFolderTree(queryClient, mainRoot, root, node.key);
      } catch (e) {
        showNotice(errorText(e));
      }
    },
    [queryClient, mainRoot, root, t],
  );

  return {
    renaming,
    startRename: (node: TreeNode) => setRenaming(node.key),
    cancelRename: () => setRenaming(null),
    commitRename,
    open,
    newNote,
    newFolder,
    remove,
  };
}
