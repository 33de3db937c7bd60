"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { isOutsideAddress, openOutsideLink } from "@/lib/client/links";
import { LinkThumb } from "@/components/shared/LinkThumb";
import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { revealPath, useFileList, useFolderList, useNoteList, workspaceKeys } from "@/lib/workspace/data";
import {
  absolutePath,
  addLink,
  DEFAULT_ORDER,
  lastSegment,
  type ItemRef,
  removeLink,
  removeRecent,
  type SortOrder,
  type TreeSort,
  updateLink,
  useLinks,
  useMenuRequest,
  useRecents,
  useRevealRequest,
  useSectionOpen,
  useTreeSort,
  type WebLink,
} from "@/lib/workspace/sidebar";
import { showNotice } from "@/lib/workspace/store/toasts";
import { type DocRef, openDocument } from "@/lib/workspace/tabs";

import { useWorkspaceFrame } from "../frameContext";
import { startsWithLetter, workspaceInitial } from "../menus";
import { copyText } from "../tabs/clipboard";
import { FileTree, type FileTreeHandle } from "./FileTree";
import { LinkDialog } from "./LinkDialog";
import { Menu, type MenuEntry } from "./Menu";
import "./sidebar.css";

export interface SidebarFolder {
  root: string;
  name: string;
}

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

function revealLabel(): string {
  const ua = typeof navigator === "undefined" ? "" : navigator.userAgent;
  if (/Windows/.test(ua)) return "reveal.explorer";
  if (/Linux/.test(ua) && !/Android/.test(ua)) return "reveal.fileManager";
  return "reveal.finder";
}

/** The left column: the workspace's name and actions, recents, one section per folder, links. */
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
        <button type="button" className="orv-ws__collapse" aria-label={t("sidebar.collapse")} title={t("sidebar.collapse")} onClick={() => frame.setSidebarCollapsed(true)} />
      </div>
      <div className="orv-sidebar__actions">
        {canAddFolder && (
          <button type="button" className="orv-sidebar__action orv-sidebar__addfolder" title={t("sidebar.addFolder")} aria-label={t("sidebar.addFolder")} onClick={frame.addFolder}>
            {t("sidebar.addFolder")}
          </button>
        )}
        <button
          type="button"
          className="orv-sidebar__action orv-sidebar__sort"
          title={t("sidebar.sort.title")}
          aria-label={t("sidebar.sort.title")}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setSortMenu({ x: r.left, y: r.bottom + 4 });
          }}
        />
        <button
          type="button"
          className={refreshing ? "orv-sidebar__action orv-sidebar__refresh orv-sidebar__refresh--spin" : "orv-sidebar__action orv-sidebar__refresh"}
          title={t("sidebar.refresh")}
          aria-label={t("sidebar.refresh.aria")}
          disabled={refreshing}
          onClick={() => void refresh()}
        />
      </div>
      <div ref={scroller} className="orv-sidebar__scroll">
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

// ---- sort menu ----

const ORDERS: Array<{ label: string; order: SortOrder }> = [
  { label: "sidebar.sort.nameAsc", order: { key: "name", dir: "asc" } },
  { label: "sidebar.sort.nameDesc", order: { key: "name", dir: "desc" } },
  { label: "sidebar.sort.dateDesc", order: { key: "date", dir: "desc" } },
  { label: "sidebar.sort.dateAsc", order: { key: "date", dir: "asc" } },
];

function SortMenu({ x, y, sort, onChange, onClose }: { x: number; y: number; sort: TreeSort; onChange(s: TreeSort): void; onClose(): void }) {
  const { t } = useI18n();
  const group = (part: "folders" | "files", heading: string): MenuEntry[] => [
    { node: <div className="orv-menu__heading">{t(heading)}</div> },
    ...ORDERS.map(({ label, order }) => {
      const current = sort[part] ?? DEFAULT_ORDER;
      const on = current.key === order.key && current.dir === order.dir;
      return { label: `${on ? "✓ " : ""}${t(label)}`, onSelect: () => onChange({ ...sort, [part]: order }) };
    }),
  ];
  return (
    <Menu
      x={x}
      y={y}
      width={220}
      height={300}
      className="orv-sortmenu"
      entries={[...group("folders", "sidebar.sort.folders"), "separator", ...group("files", "sidebar.sort.files")]}
      onClose={onClose}
    />
  );
}

// ---- recents ----

function RecentsSection({ mainRoot }: { mainRoot: string }) {
  const { t } = useI18n();
  const recents = useRecents(mainRoot);
  const [open, setOpen] = useState(false);
  const [menu, setMenu] = useState<{ ref: ItemRef; x: number; y: number } | null>(null);
  const name = (r: ItemRef) => r.name || lastSegment(r.relPath).replace(/\.md$/i, "");
  return (
    <section className="orv-section orv-section--recents">
      <button type="button" className="orv-section__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className={open ? "orv-section__caret orv-section__caret--open" : "orv-section__caret"} aria-hidden="true" />
        {t("sidebar.section.recents")}
      </button>
      {open && (
        <div className="orv-section__body">
          {recents.length === 0 ? (
            <div className="orv-pages__empty">{t("sidebar.recents.empty")}</div>
          ) : (
            recents.map((r) => (
              <div
                key={`${r.root}\u0000${r.relPath}`}
                className="orv-recent"
                data-path={r.relPath}
                data-root={r.root}
                onClick={() => openDocument({ root: r.root, relPath: r.relPath }, { name: name(r) })}
                onContextMenu={(e) => {
                  e.preventDefault();
                  setMenu({ ref: r, x: e.clientX, y: e.clientY });
                }}
              >
                <span className="orv-recent__icon orv-icon-clock" aria-hidden="true" />
                <span className="orv-recent__name">{name(r)}</span>
                <button
                  type="button"
                  className="orv-recent__remove"
                  aria-label={t("sidebar.removeFromRecents")}
                  title={t("sidebar.removeFromRecents")}
                  onClick={(e) => {
                    e.stopPropagation();
                    removeRecent(mainRoot, r);
                  }}
                />
              </div>
            ))
          )}
        </div>
      )}
      {menu && (
        <Menu
          x={menu.x}
          y={menu.y}
          width={232}
          height={200}
          title={name(menu.ref)}
          entries={[
            { label: t("common.open"), onSelect: () => openDocument({ root: menu.ref.root, relPath: menu.ref.relPath }, { name: name(menu.ref) }) },
            { label: t("sidebar.copyLink"), onSelect: () => void copyText(`[[${name(menu.ref)}]]`).catch((e) => console.error(e)) },
            { label: t("folder.copyRelativePath"), onSelect: () => void copyText(menu.ref.relPath).catch((e) => console.error(e)) },
            ...((abs) => (abs ? [{ label: t("folder.copyAbsolutePath"), onSelect: () => void copyText(abs).catch((e) => console.error(e)) }] : []))(
              absolutePath(menu.ref.root, menu.ref.relPath),
            ),
          ]}
          onClose={() => setMenu(null)}
        />
      )}
    </section>
  );
}

// ---- folder sections ----

interface FolderSectionProps {
  folder: SidebarFolder;
  main: boolean;
  stickyTop: number;
  mainRoot: string;
  isDesktop: boolean;
  active: DocRef | null;
  sort: TreeSort;
  scroller: React.RefObject<HTMLDivElement | null>;
  reveal: ReturnType<typeof useRevealRequest>;
  menuRequest: ReturnType<typeof useMenuRequest>;
  onRemove?: () => void;
}

function FolderSection({ folder, main, stickyTop, mainRoot, isDesktop, active, sort, scroller, reveal, menuRequest, onRemove }: FolderSectionProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [open, setOpen] = useSectionOpen(folder.root);
  const notes = useNoteList(folder.root);
  const files = useFileList(folder.root);
  const dirs = useFolderList(folder.root);
  const tree = useRef<FileTreeHandle>(null);
  // the tree is built once all three listings have answered (or failed), not once per answer
  const settled = notes.data !== undefined && files.status !== "pending" && dirs.status !== "pending";
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const mine = (r: { root: string } | null) => r != null && normalizeRoot(r.root) === normalizeRoot(folder.root);
  // a reveal or menu request for this folder opens the section
  const wants = (mine(reveal) && reveal) || (mine(menuRequest) && menuRequest);
  const wantNonce = wants ? wants.nonce : 0;
  useEffect(() => {
    if (wantNonce) setOpen(true);
  }, [wantNonce, setOpen]);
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
          <span className={open ? "orv-section__caret orv-section__caret--open" : "orv-section__caret"} aria-hidden="true" />
          <span className={open ? "orv-section__icon orv-icon-folder-open" : "orv-section__icon orv-icon-folder"} aria-hidden="true" />
          <span className="orv-section__name">{folder.name}</span>
        </button>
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
          width={232}
          height={340}
          title={folder.name}
          entries={[
            { label: t("folder.subPage"), onSelect: () => withTree((h) => h.newNote("")) },
            { label: t("folder.addFolder"), onSelect: () => withTree((h) => void h.newFolder("")) },
            { label: t("folder.newLink"), onSelect: () => withTree((h) => h.newLink("")) },
            ...(isDesktop
              ? ([
                  "separator",
                  { label: t(revealLabel()), onSelect: () => void revealPath(queryClient, folder.root, "").catch((e) => showNotice(String(e?.message ?? e))) },
                  ...(folder.root.includes("/") ? [{ label: t("folder.copyPath"), onSelect: () => void copyText(folder.root).catch((e) => console.error(e)) }] : []),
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

// ---- links ----

function LinksSection({ mainRoot }: { mainRoot: string }) {
  const { t } = useI18n();
  const links = useLinks(mainRoot);
  const [open, setOpen] = useState(true);
  const [dialog, setDialog] = useState<{ link: WebLink | null } | null>(null);
  const second = (l: WebLink) => {
    if (l.description) return l.description;
    if (l.siteName) return l.siteName;
    try {
      return new URL(l.url).host;
    } catch {
      return l.url;
    }
  };
  return (
    <section className="orv-section orv-section--links">
      <div className="orv-section__head">
        <button type="button" className="orv-section__toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
          <span className={open ? "orv-section__caret orv-section__caret--open" : "orv-section__caret"} aria-hidden="true" />
          {t("sidebar.section.links")}
        </button>
        <button type="button" className="orv-section__add" aria-label={t("sidebar.addLink")} title={t("sidebar.addLink")} onClick={() => setDialog({ link: null })} />
      </div>
      {open && (
        <div className="orv-section__body">
          {links.length === 0 ? (
            <div className="orv-pages__empty">{t("sidebar.links.empty")}</div>
          ) : (
            links.map((l) => (
              <div key={l.id} className="orv-linkbm" data-url={l.url} onClick={() => isOutsideAddress(l.url) && void openOutsideLink(l.url)}>
                <LinkThumb url={l.url} image={l.image} favicon={l.favicon} variant="compact" />
                <span className="orv-linkbm__text">
                  <span className="orv-linkbm__title">{l.title}</span>
                  <span className="orv-linkbm__sub">{second(l)}</span>
                </span>
                <button
                  type="button"
                  className="orv-linkbm__edit"
                  aria-label={t("sidebar.editLink")}
                  title={t("sidebar.editLink")}
                  onClick={(e) => {
                    e.stopPropagation();
                    setDialog({ link: l });
                  }}
                />
                <button
                  type="button"
                  className="orv-linkbm__remove"
                  aria-label={t("sidebar.removeLink")}
                  title={t("sidebar.removeLink")}
                  onClick={(e) => {
                    e.stopPropagation();
                    removeLink(mainRoot, l.id);
                  }}
                />
              </div>
            ))
          )}
        </div>
      )}
      {dialog && (
        <LinkDialog
          titleKey={dialog.link ? "sidebar.editLink" : "sidebar.addLink"}
          initialUrl={dialog.link?.url}
          initialTitle={dialog.link?.title}
          onSubmit={(url, title) => {
            const ok = dialog.link ? updateLink(mainRoot, dialog.link.id, url, title) : addLink(mainRoot, url, title) != null;
            if (ok) setDialog(null);
            return ok;
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </section>
  );
}
