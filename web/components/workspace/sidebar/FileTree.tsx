"use client";

import { useQueryClient } from "@tanstack/react-query";
import { type RefObject, forwardRef, useCallback, useImperativeHandle, useMemo, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import type { FileEntry, NoteEntry } from "@/lib/workspace/api/types";
import { createLinkFile } from "@/lib/workspace/data";
import {
  dropTargetOf,
  FOLDER_COLORS_KEY,
  folderColorKey,
  isDocument,
  isPlainFolder,
  type TreeListing,
  type TreeRow,
  type MenuRequest,
  nodeRelPath,
  pinTest,
  type RevealRequest,
  type TreeSort,
  useTreePins,
} from "@/lib/workspace/sidebar";
import { type DocRef, openDocument } from "@/lib/workspace/tabs";

import { useColorMap } from "../useColorMap";
import { LinkDialog } from "./LinkDialog";
import { Menu } from "./Menu";
import { TreeRowView } from "./tree/TreeRowView";
import { useTreeDrag } from "./tree/useTreeDrag";
import { useTreeEdits } from "./tree/useTreeEdits";
import { useTreeExpansion } from "./tree/useTreeExpansion";
import { useTreeLayout } from "./tree/useTreeLayout";
import { useTreeMenu } from "./tree/useTreeMenu";
import { useTreeRequests } from "./tree/useTreeRequests";
import { useTreeSelection } from "./tree/useTreeSelection";
import { type RowIndex, rowIndexOf, ROW_HEIGHT, useTreeWindow } from "./tree/useTreeWindow";

export { ROW_HEIGHT };

export interface FileTreeHandle {
  /** Creates "New Folder…" in `parent`, expands the parent and starts renaming it. */
  newFolder(parent: string): Promise<void>;
  /** Opens a new note in `folder` ("" for the top). */
  newNote(folder: string, name?: string): void;
  /** Opens the link dialog for `folder`. */
  newLink(folder: string): void;
}

export interface FileTreeProps {
  root: string;
  mainRoot: string;
  isDesktop: boolean;
  notes: NoteEntry[] | undefined;
  files: FileEntry[] | undefined;
  folders: string[] | undefined;
  active: DocRef | null;
  sort: TreeSort;
  /** The element that scrolls the tree (the sidebar's scrolling area). */
  scroller: RefObject<HTMLElement | null>;
  reveal?: RevealRequest | null;
  menuRequest?: MenuRequest | null;
}

/**
 * The file tree of one workspace folder. Only the rows inside the scrolling area's visible window
 * (and a few around it) are in the document; the list keeps the full height.
 */
export const FileTree = forwardRef<FileTreeHandle, FileTreeProps>(function FileTree(props, ref) {
  const { root, mainRoot, isDesktop, notes, files, folders, active, sort, scroller, reveal, menuRequest } = props;
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const pins = useTreePins(mainRoot);
  const [colors, setColor] = useColorMap(FOLDER_COLORS_KEY);
  const folderColor = (key: string): string | undefined => colors[folderColorKey(root, key)];

  const listing: TreeListing = useMemo(() => ({ notes: notes ?? [], files: files ?? [], folders: folders ?? [] }), [notes, files, folders]);
  const isPinned = useMemo(() => pinTest(root, pins), [root, pins]);
  // a large tree shows its first rows while the rest is built and sorted in slices
  const { layout, stage } = useTreeLayout(listing, sort, isPinned);
  const find = useCallback((relPathOrKey: string, folder?: boolean) => layout.find(relPathOrKey, folder), [layout]);
  const filled = useMemo(() => layout.hasNodes(), [layout]);
  const activeKey = active && normalizeRoot(active.root) === normalizeRoot(root) ? active.relPath : null;
  const { expanded, setOpen, expandAll, openFolder } = useTreeExpansion(root, find, filled, activeKey);
  const total = useMemo(() => layout.total(expanded), [layout, stage, expanded]);

  const list = useRef<HTMLDivElement>(null);
  const index = useRef<RowIndex>(rowIndexOf([]));
  const { range, scrollToKey } = useTreeWindow(list, scroller, total, index);
  // until laid out, the rows down to the window's end (asked in blocks, so scrolling a little
  // asks for none)
  const wanted = layout.done ? 0 : Math.ceil((range.end + 1) / 64) * 64;
  const rows = useMemo(() => layout.rows(expanded, wanted), [layout, stage, expanded, wanted]);
  const rowIndex = useMemo(() => rowIndexOf(rows), [rows]);
  index.current = rowIndex;
  // every document row in view, for selecting ranges and all (a tree still being laid out is
  // laid out at once for it)
  const docCache = useRef<{ rows: readonly TreeRow[]; docs: TreeRow[] } | null>(null);
  const docRows = useCallback((): readonly TreeRow[] => {
    layout.finish();
    const all = layout.rows(expanded, 0);
    if (docCache.current?.rows !== all) docCache.current = { rows: all, docs: all.filter((r) => isDocument(r.node)) };
    return docCache.current.docs;
  }, [layout, expanded]);

  const [linkFolder, setLinkFolder] = useState<string | null>(null);
  const edits = useTreeEdits({ root, mainRoot, listing, openFolder });
  const { selection, onRowClick, onKeyDown, clearSelection } = useTreeSelection({ docRows, setOpen, open: edits.open });
  const drag = useTreeDrag({ root, mainRoot, listing, docRows, selection, clearSelection, openFolder });
  const { menu, openMenu, closeMenu } = useTreeMenu({
    root,
    mainRoot,
    isDesktop,
    isPinned,
    folderColor,
    setFolderColor: (key, color) => setColor(folderColorKey(root, key), color),
    actions: {
      open: edits.open,
      rename: edits.startRename,
      remove: (node) => void edits.remove(node),
      newFolder: (parent) => void edits.newFolder(parent),
      newNote: edits.newNote,
      newLink: setLinkFolder,
    },
  });
  const revealed = useTreeRequests({ root, find, reveal, menuRequest, rowIndex, expandAll, scrollToKey, openMenu });

  const { newFolder, newNote } = edits;
  useImperativeHandle(ref, () => ({ newFolder, newNote, newLink: (folder: string) => setLinkFolder(folder) }), [newFolder, newNote]);

  const loading = notes === undefined;
  const start = Math.min(range.start, total, rows.length);
  const end = Math.min(range.end, total, rows.length);
  const shown = rows.slice(start, end);

  return (
    <div
      className={drag.overTop ? "orv-pages orv-pages--droproot" : "orv-pages"}
      role="tree"
      tabIndex={0}
      data-root={root}
      onKeyDown={onKeyDown}
      onDragOver={(e) => drag.onDragOver(e, "")}
      onDragLeave={drag.onDragLeave}
      onDrop={(e) => void drag.onDrop(e, "")}
    >
      {loading && total === 0 ? (
        <div className="orv-pages__empty">{t("tree.loading")}</div>
      ) : total === 0 ? (
        <div className="orv-pages__empty">{t("tree.noPagesInside")}</div>
      ) : null}
      <div ref={list} className="orv-pages__rows" style={{ height: total * ROW_HEIGHT }}>
        {shown.map((row, i) => (
          <TreeRowView
            key={row.node.key + (row.node.file ? "\u0000f" : "")}
            row={row}
            top={(start + i) * ROW_HEIGHT}
            root={root}
            mainRoot={mainRoot}
            active={activeKey != null && nodeRelPath(row.node) === activeKey}
            selected={selection.has(nodeRelPath(row.node))}
            drop={drag.isDropRow(row.node)}
            revealed={revealed === row.node.key}
            pinned={isPinned(row.node)}
            color={isPlainFolder(row.node) || row.node.children.length > 0 ? folderColor(row.node.key) : undefined}
            renaming={edits.renaming === row.node.key}
            moreLabel={t("sidebar.moreActions")}
            pinnedLabel={t("tree.pinnedToTop")}
            onClick={(e) => onRowClick(e, row)}
            onToggle={() => setOpen(row.node.key, !row.expanded)}
            onMenu={(x, y) => openMenu(row.node, x, y)}
            onRename={(value) => void edits.commitRename(row.node, value)}
            onCancelRename={edits.cancelRename}
            onDragStart={(e) => drag.onDragStart(e, row.node)}
            onDragOver={(e) => drag.onDragOver(e, dropTargetOf(row.node))}
            onDrop={(e) => void drag.onDrop(e, dropTargetOf(row.node))}
          />
        ))}
      </div>
      {menu && (
        <Menu x={menu.x} y={menu.y} title={menu.title} entries={menu.entries} footer={menu.footer} className="orv-treemenu" onClose={closeMenu} />
      )}
      {linkFolder != null && (
        <LinkDialog
          titleKey="folder.newLink"
          onSubmit={async (url, title) => {
            const path = await createLinkFile(queryClient, root, { url, title, destDir: linkFolder });
            setLinkFolder(null);
            openDocument({ root, relPath: path });
          }}
          onClose={() => setLinkFolder(null)}
        />
      )}
    </div>
  );
});
