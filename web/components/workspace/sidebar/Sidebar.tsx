"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useRef, useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { workspaceKeys } from "@/lib/workspace/data";
import { openWorkspaceInfo } from "@/lib/workspace/info";
import { useMenuRequest, useRevealRequest, useTreeSort } from "@/lib/workspace/sidebar";
import type { DocRef } from "@/lib/workspace/tabs";

import { useWorkspaceFrame } from "../frameContext";
import { startsWithLetter, workspaceInitial } from "../menus";
import { FavoritesSection } from "./FavoritesSection";
import { FolderSection, type SidebarFolder } from "./FolderSection";
import { LinksSection } from "./LinksSection";
import { RecentsSection } from "./RecentsSection";
import { SortMenu } from "./SortMenu";
import "./sidebar.css";

export type { SidebarFolder };

export interface SidebarProps {
  /** The main root of the open workspace. */
  mainRoot: string;
  workspaceName: string;
  /** The main folder first, then the joined folders. */
  folders: readonly SidebarFolder[];
  isDesktop: boolean;
  /** Folders can be added (the desktop, or a browser with a local bridge). */
  canAddFolder: boolean;
  active: DocRef | null;
  /** Leaves a joined folder (only offered when the workspace has more than one folder). */
  onRemoveFolder?(root: string): void;
  width?: number;
}

const SECTION_HEAD = 28;

/** The left column: the workspace's name and actions, favourites, recents, one section per folder, links. */
export function Sidebar(props: SidebarProps) {
  const { mainRoot, workspaceName, folders, isDesktop, canAddFolder, active, onRemoveFolder, width } = props;
  const { t } = useI18n();
  const frame = useWorkspaceFrame();
  const queryClient = useQueryClient();
  const scroller = useRef<HTMLDivElement>(null);
  const [sort, setSort] = useTreeSort();
  const [sortMenu, setSortMenu] = useState<{ x: number; y: number } | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const reveal = useRevealRequest();
  const menuRequest = useMenuRequest();

  const refresh = async () => {
    setRefreshing(true);
    try {
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: workspaceKeys.noteLists }),
        queryClient.invalidateQueries({ queryKey: workspaceKeys.fileLists }),
        queryClient.invalidateQueries({ queryKey: workspaceKeys.folderLists }),
      ]);
    } finally {
      setRefreshing(false);
    }
  };

  return (
    <aside className="orv-sidebar" style={width ? { width } : undefined}>
      <div className="orv-ws">
        {startsWithLetter(workspaceName) && <span className="orv-ws__avatar">{workspaceInitial(workspaceName)}</span>}
        <span className="orv-ws__name" title={mainRoot}>
          {workspaceName}
        </span>
        <IconButton className="orv-ws__collapse" label={t("sidebar.collapse")} onClick={() => frame.setSidebarCollapsed(true)} />
      </div>
      <div className="orv-sidebar__actions">
        <IconButton className="orv-sidebar__action orv-sidebar__info" label={t("sidebar.info")} onClick={openWorkspaceInfo} />
        {canAddFolder && (
          <IconButton className="orv-sidebar__action orv-sidebar__addfolder" label={t("sidebar.addFolder")} onClick={frame.addFolder}>
            {t("sidebar.addFolder")}
          </IconButton>
        )}
        <IconButton
          className="orv-sidebar__action orv-sidebar__sort"
          label={t("sidebar.sort.title")}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setSortMenu({ x: r.left, y: r.bottom + 4 });
          }}
        />
        <IconButton
          className={refreshing ? "orv-sidebar__action orv-sidebar__refresh orv-sidebar__refresh--spin" : "orv-sidebar__action orv-sidebar__refresh"}
          label={t("sidebar.refresh.aria")}
          title={t("sidebar.refresh")}
          disabled={refreshing}
          onClick={() => void refresh()}
        />
      </div>
      <div ref={scroller} className="orv-sidebar__scroll">
        <FavoritesSection mainRoot={mainRoot} active={active} />
        <RecentsSection mainRoot={mainRoot} />
        {folders.map((f, i) => (
          <FolderSection
            key={normalizeRoot(f.root)}
            folder={f}
            main={i === 0}
            stickyTop={SECTION_HEAD * i}
            mainRoot={mainRoot}
            isDesktop={isDesktop}
            active={active}
            sort={sort}
            scroller={scroller}
            reveal={reveal}
            menuRequest={menuRequest}
            onRemove={folders.length > 1 && onRemoveFolder ? () => onRemoveFolder(f.root) : undefined}
          />
        ))}
        <LinksSection mainRoot={mainRoot} />
      </div>
      {sortMenu && <SortMenu x={sortMenu.x} y={sortMenu.y} sort={sort} onChange={setSort} onClose={() => setSortMenu(null)} />}
    </aside>
  );
}
