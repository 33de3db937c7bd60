"use client";

import { useQueryClient } from "@tanstack/react-query";
import { type RefObject, useEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { useFileList, useFolderList, useNoteList } from "@/lib/workspace/data";
import { useBookmarkPlace } from "@/lib/workspace/marks";
import { folderHeadItems, useRegistry } from "@/lib/workspace/frame";
import { folderActions, type MenuRequest, type RevealRequest, type TreeSort, useSectionOpen } from "@/lib/workspace/sidebar";
import type { DocRef } from "@/lib/workspace/tabs";

import { FileTree, type FileTreeHandle } from "./FileTree";
import { Menu, type MenuEntry } from "./Menu";
import { bookmarkEntry, copyEntry, folderActionEntries, revealEntry } from "./menuEntries";
import { SectionCaret } from "./SectionCaret";

export interface SidebarFolder {
  root: string;
  name: string;
}

interface FolderSectionProps {
  folder: SidebarFolder;
  main: boolean;
  stickyTop: number;
  mainRoot: string;
  isDesktop: boolean;
  active: DocRef | null;
  sort: TreeSort;
  scroller: RefObject<HTMLDivElement | null>;
  reveal: RevealRequest | null;
  menuRequest: MenuRequest | null;
  onRemove?: () => void;
}

/**
 * One folder of the workspace: a sticky head with the folder's menu, and its file tree while the
 * section is open. A reveal or menu request for the folder opens the section.
 */
export function FolderSection({
  folder,
  main,
  stickyTop,
  mainRoot,
  isDesktop,
  active,
  sort,
  scroller,
  reveal,
  menuRequest,
  onRemove,
}: FolderSectionProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const place = useBookmarkPlace();
  const added = useRegistry(folderActions);
  const headItems = useRegistry(folderHeadItems);
  const [open, setOpen] = useSectionOpen(folder.root);
  const notes = useNoteList(folder.root);
  const files = useFileList(folder.root);
  const dirs = useFolderList(folder.root);
  const tree = useRef<FileTreeHandle>(null);
  // the tree is built once all three listings have answered (or failed), not once per answer
  const settled = notes.data !== undefined && files.status !== "pending" && dirs.status !== "pending";
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const mine = (r: { root: string } | null) => r != null && normalizeRoot(r.root) === normalizeRoot(folder.root);
  const wants = (mine(reveal) && reveal) || (mine(menuRequest) && menuRequest);
  const wantNonce = wants ? wants.nonce : 0;
  useEffect(() => {
    if (wantNonce) setOpen(true);
  }, [wantNonce, setOpen]);
  // a menu action on a closed section opens it and runs once the tree is there
  const pending = useRef<((h: FileTreeHandle) => void) | null>(null);
  const withTree = (fn: (h: FileTreeHandle) => void) => {
    if (tree.current) fn(tree.current);
    else {
      pending.current = fn;
      setOpen(true);
    }
  };
  useEffect(() => {
    if (open && tree.current && pending.current) {
      const fn = pending.current;
      pending.current = null;
      fn(tree.current);
    }
  }, [open]);

  const classes = main ? "orv-section orv-section--folder orv-section--folder-main" : "orv-section orv-section--folder";
  return (
    <section className={classes} data-root={folder.root}>
      <div
        className="orv-section__head orv-section__head--folder"
        style={{ top: stickyTop }}
        onContextMenu={(e) => {
          e.preventDefault();
          setMenu({ x: e.clientX, y: e.clientY });
        }}
      >
        <button type="button" className="orv-section__toggle" aria-expanded={open} title={folder.root} onClick={() => setOpen(!open)}>
          <SectionCaret open={open} />
          <span className={open ? "orv-section__icon orv-icon-folder-open" : "orv-section__icon orv-icon-folder"} aria-hidden="true" />
          <span className="orv-section__name">{folder.name}</span>
        </button>
        {headItems.map(({ id, component: Item }) => (
          <Item key={id} root={folder.root} mainRoot={mainRoot} name={folder.name} />
        ))}
      </div>
      {open && (
        <div className="orv-section__body">
          <FileTree
            ref={tree}
            root={folder.root}
            mainRoot={mainRoot}
            isDesktop={isDesktop}
            notes={settled ? notes.data : undefined}
            files={files.data}
            folders={dirs.data}
            active={active}
            sort={sort}
            scroller={scroller}
            reveal={reveal}
            menuRequest={menuRequest}
          />
        </div>
      )}
      {menu && (
        <Menu
          x={menu.x}
          y={menu.y}
          height={340}
          title={folder.name}
          entries={[
            { label: t("folder.subPage"), onSelect: () => withTree((h) => h.newNote("")) },
            { label: t("folder.addFolder"), onSelect: () => withTree((h) => void h.newFolder("")) },
            { label: t("folder.newLink"), onSelect: () => withTree((h) => h.newLink("")) },
            ...folderActionEntries(t, queryClient, added, folder.root, ""),
            bookmarkEntry(t, place, { root: folder.root, relPath: "", kind: "folder", name: folder.name }),
            ...(isDesktop
              ? ([
                  "separator",
                  revealEntry(t, queryClient, folder.root, ""),
                  ...(folder.root.includes("/") ? [copyEntry(t("folder.copyPath"), folder.root)] : []),
                ] as MenuEntry[])
              : []),
            ...(onRemove ? (["separator", { label: t("folder.removeFromWorkspace"), onSelect: onRemove }] as MenuEntry[]) : []),
          ]}
          onClose={() => setMenu(null)}
        />
      )}
    </section>
  );
}
