import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { downloadNote } from "@/lib/workspace/data";
import { treeItems, type TreeRowContext } from "@/lib/workspace/frame";
import { useBookmarkPlace } from "@/lib/workspace/marks";
import { folderActions, isDocument, nodeRelPath, pinKeyOf, toggleTreePin, type TreeNode } from "@/lib/workspace/sidebar";
import { useRegistry } from "@/lib/workspace/frame";
import { showNotice } from "@/lib/workspace/store/toasts";

import { TabColorPicker } from "../../TabColorPicker";
import type { MenuEntry } from "../Menu";
import { bookmarkEntry, copyEntry, copyPathEntries, favoriteEntry, folderActionEntries, revealEntry } from "../menuEntries";

const lastEditedFormat = new Intl.DateTimeFormat(undefined, {
  year: "numeric",
  month: "short",
  day: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

/** What a row's menu does; the tree carries each out. */
export interface TreeMenuActions {
  open(node: TreeNode): void;
  rename(node: TreeNode): void;
  remove(node: TreeNode): void;
  newFolder(parent: string): void;
  newNote(folder: string, name?: string): void;
  newLink(folder: string): void;
}

interface TreeMenuOptions {
  root: string;
  mainRoot: string;
  isDesktop: boolean;
  isPinned(node: TreeNode): boolean;
  folderColor(key: string): string | undefined;
  setFolderColor(key: string, color: string | null): void;
  actions: TreeMenuActions;
}

/** The menu open on a row of the tree (at a point), with the entries for that row's kind. */
export function useTreeMenu({ root, mainRoot, isDesktop, isPinned, folderColor, setFolderColor, actions }: TreeMenuOptions) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const place = useBookmarkPlace();
  const added = useRegistry(folderActions);
  const [at, setAt] = useState<{ node: TreeNode; x: number; y: number } | null>(null);
  const openMenu = useCallback((node: TreeNode, x: number, y: number) => setAt({ node, x, y }), []);
  const closeMenu = useCallback(() => setAt(null), []);

  const entriesOf = (node: TreeNode): { title: string; entries: MenuEntry[]; footer?: string } => {
    const relPath = nodeRelPath(node);
    const pin: MenuEntry = {
      label: t(isPinned(node) ? "tree.unpinFromTop" : "tree.pinToTop"),
      onSelect: () => toggleTreePin(mainRoot, { root, relPath: pinKeyOf(node) }),
    };
    const reveal = (path: string): MenuEntry[] => (isDesktop ? [revealEntry(t, queryClient, root, path)] : []);
    const remove: MenuEntry = { label: t("common.delete"), danger: true, onSelect: () => actions.remove(node) };
    const ctx: TreeRowContext = { root, mainRoot, relPath: isDocument(node) ? relPath : node.key, kind: node.file ? "file" : isDocument(node) ? "note" : "folder", name: node.name };
    const featureEntries: MenuEntry[] = treeItems.list().flatMap((e) => e.menu?.(ctx, t) ?? []);
    if (!isDocument(node)) {
      return {
        title: t("folder.menu.folder"),
        entries: [
          { label: t("common.rename"), onSelect: () => actions.rename(node) },
          ...reveal(node.key),
          pin,
          bookmarkEntry(t, place, { root, relPath: node.key, kind: "folder", name: node.name }),
          "separator",
          ...copyPathEntries(t, root, node.key),
          "separator",
          { label: t("folder.addFolder"), onSelect: () => actions.newFolder(node.key) },
          { label: t("folder.folderPage"), onSelect: () => actions.newNote(node.key, node.name) },
          { label: t("folder.subPage"), onSelect: () => actions.newNote(node.key) },
          { label: t("folder.newLink"), onSelect: () => actions.newLink(node.key) },
          ...folderActionEntries(t, queryClient, added, root, node.key),
          ...featureEntries,
          "separator",
          { node: <TabColorPicker value={folderColor(node.key)} labelKey="folder.background" onChange={(c) => setFolderColor(node.key, c)} /> },
          "separator",
          remove,
        ],
      };
    }
    const modified = node.file?.modifiedMs ?? node.entry?.modifiedMs ?? 0;
    return {
      title: t(node.file ? "tree.menu.file" : "tree.menu.page"),
      entries: [
        { label: t("common.open"), onSelect: () => actions.open(node) },
        { label: t("common.rename"), onSelect: () => actions.rename(node) },
        favoriteEntry(t, mainRoot, { root, relPath }, node.name),
        bookmarkEntry(t, place, { root, relPath, name: node.name }),
        pin,
        "separator",
        copyEntry(t("sidebar.copyLink"), `[[${node.name}]]`),
        ...copyPathEntries(t, root, relPath),
        ...reveal(relPath),
        ...(node.entry ? [{ label: t("tree.newSubPage"), onSelect: () => actions.newNote(node.key) }] : []),
        "separator",
        ...(node.entry && !node.entry.downloaded
          ? [
              {
                label: t("tree.downloadForOffline"),
                onSelect: () => void downloadNote(queryClient, root, relPath).catch((e) => showNotice(errorText(e))),
              },
            ]
          : []),
        ...featureEntries,
        remove,
      ],
      footer: modified > 0 ? t("tree.lastEdited", { when: lastEditedFormat.format(new Date(modified)) }) : undefined,
    };
  };

  return { menu: at ? { x: at.x, y: at.y, ...entriesOf(at.node) } : null, openMenu, closeMenu };
}
