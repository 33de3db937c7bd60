"use client";

import { useQueryClient } from "@tanstack/react-query";
import {
  type DragEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type RefObject,
  forwardRef,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";

import { FileBadge } from "@/components/shared/FileBadge";
import { useI18n } from "@/lib/i18n";
import { normalizeRoot, referenceKey } from "@/lib/paths";
import type { FileEntry, NoteEntry } from "@/lib/workspace/api/types";
import { createLinkFile, downloadNote, importFiles, revealPath } from "@/lib/workspace/data";
import {
  absolutePath,
  ancestorKeys,
  buildTree,
  createFolder,
  deleteDocument,
  deleteFolderTree,
  type DragSource,
  dropTargetOf,
  findNode,
  isDocument,
  isPlainFolder,
  type Listing,
  moveToOtherFolder,
  moveWithinFolder,
  newFolderPath,
  nodeRelPath,
  parentOf,
  pinKeyOf,
  pinTest,
  planFileRename,
  planFolderRename,
  planNoteRename,
  runSteps,
  sortTree,
  toggleTreePin,
  type MenuRequest,
  type RevealRequest,
  type TreeNode,
  type TreeRow,
  type TreeSort,
  useExpanded,
  useTreePins,
  visibleRows,
} from "@/lib/workspace/sidebar";
import { showNotice } from "@/lib/workspace/store/toasts";
import { type DocRef, openDocument, openNewNote } from "@/lib/workspace/tabs";

import { TabColorPicker } from "../TabColorPicker";
import { useColorMap } from "../useColorMap";
import { copyText } from "../tabs/clipboard";
import { LinkDialog } from "./LinkDialog";
import { Menu, type MenuEntry } from "./Menu";

/** The height of one tree row in px (the CSS keeps rows at this height). */
export const ROW_HEIGHT = 26;
/** Rows rendered above and below the visible window. */
const OVERSCAN = 12;
const REVEAL_MS = 1600;
export const FOLDER_COLORS_KEY = "orvane:folder-colors";
export const MOVE_TYPE = "application/x-orvane-move";
export const FILE_TYPE = "application/x-orvane-file";

/** Requests already handled, by root and nonce (a tree mounted again does not replay them). */
const handledRequests = new Set<string>();

/** The drag in progress, so that a drop in another folder's tree knows its root and rows. */
let currentDrag: { root: string; sources: DragSource[] } | null = null;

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

function sourceOf(node: TreeNode): DragSource {
  return { key: node.file ? node.file.relPath : node.key, isFile: node.file != null };
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

const lastEditedFormat = new Intl.DateTimeFormat(undefined, {
  year: "numeric",
  month: "short",
  day: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

function revealLabel(): string {
  const ua = typeof navigator === "undefined" ? "" : navigator.userAgent;
  if (/Windows/.test(ua)) return "reveal.explorer";
  if (/Linux/.test(ua) && !/Android/.test(ua)) return "reveal.fileManager";
  return "reveal.finder";
}

/**
 * The file tree of one workspace folder. Only the rows inside the scrolling area's visible window
 * (and a few around it) are in the document; the list keeps the full height.
 */
export const FileTree = forwardRef<FileTreeHandle, FileTreeProps>(function FileTree(props, ref) {
  const { root, mainRoot, isDesktop, notes, files, folders, active, sort, scroller, reveal, menuRequest } = props;
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [expanded, setExpanded] = useExpanded(root);
  const pins = useTreePins(mainRoot);
  const [colors, setColor] = useColorMap(FOLDER_COLORS_KEY);
  const colorPrefix = `${normalizeRoot(root)}::`;

  const listing: Listing = useMemo(() => ({ notes: notes ?? [], files: files ?? [], folders: folders ?? [] }), [notes, files, folders]);
  const tree = useMemo(
    () => sortTree(buildTree(listing.notes as NoteEntry[], listing.files as FileEntry[], listing.folders), sort, pinTest(root, pins)),
    [listing, sort, pins, root],
  );
  const isPinned = useMemo(() => pinTest(root, pins), [root, pins]);
  const rows = useMemo(() => visibleRows(tree, expanded), [tree, expanded]);
  const rowIndex = useMemo(() => {
    const m = new Map<string, number>();
    rows.forEach((r, i) => m.set(r.node.key, i));
    return m;
  }, [rows]);
  const docRows = useMemo(() => rows.filter((r) => isDocument(r.node)), [rows]);

  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  const anchor = useRef<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [dropKey, setDropKey] = useState<string | null>(null);
  const [revealed, setRevealed] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ node: TreeNode; x: number; y: number } | null>(null);
  const [linkFolder, setLinkFolder] = useState<string | null>(null);
  const list = useRef<HTMLDivElement>(null);

  // ---- the visible window ----
  const [range, setRange] = useState({ start: 0, end: 60 });
  const measure = useCallback(() => {
    const el = list.current;
    const sc = scroller.current;
    if (!el) return;
    const viewH = sc?.clientHeight || window.innerHeight || 800;
    const top = sc ? el.getBoundingClientRect().top - sc.getBoundingClientRect().top : el.getBoundingClientRect().top;
    const first = Math.max(0, Math.floor(-top / ROW_HEIGHT) - OVERSCAN);
    const last = Math.max(first, Math.ceil((viewH - top) / ROW_HEIGHT) + OVERSCAN);
    setRange((r) => (r.start === first && r.end === last ? r : { start: first, end: last }));
  }, [scroller]);
  useLayoutEffect(() => {
    measure();
    const sc = scroller.current;
    const target: HTMLElement | Window = sc ?? window;
    target.addEventListener("scroll", measure, { passive: true });
    window.addEventListener("resize", measure);
    return () => {
      target.removeEventListener("scroll", measure);
      window.removeEventListener("resize", measure);
    };
  }, [measure, scroller, rows.length]);

  // ---- expansion ----
  const setOpen = useCallback(
    (key: string, open: boolean) => {
      const next = new Set(expanded);
      if (open) next.add(key);
      else next.delete(key);
      setExpanded(next);
    },
    [expanded, setExpanded],
  );
  const expandAll = useCallback(
    (keys: readonly string[]) => {
      if (keys.every((k) => expanded.has(k))) return;
      setExpanded([...expanded, ...keys]);
    },
    [expanded, setExpanded],
  );

  // the active document's ancestors open by themselves
  const activeKey = active && normalizeRoot(active.root) === normalizeRoot(root) ? active.relPath : null;
  useEffect(() => {
    if (!activeKey) return;
    const node = findNode(tree, activeKey);
    if (node) expandAll(ancestorKeys(node.key));
    // only when the active document changes or the tree first fills, so a folder the user
    // collapses stays collapsed
  }, [activeKey, tree.length > 0]);

  // ---- reveal and menu requests ----
  const handled = useMemo(() => {
    const prefix = `${normalizeRoot(root)}\u0000`;
    return { has: (n: number) => handledRequests.has(prefix + n), add: (n: number) => void handledRequests.add(prefix + n) };
  }, [root]);
  const scrollToKey = useCallback(
    (key: string) => {
      const i = rowIndex.get(key);
      const el = list.current;
      const sc = scroller.current;
      if (i == null || !el || !sc) return;
      const top = el.getBoundingClientRect().top - sc.getBoundingClientRect().top + sc.scrollTop + i * ROW_HEIGHT;
      sc.scrollTo?.({ top: Math.max(0, top - sc.clientHeight / 2 + ROW_HEIGHT / 2), behavior: "smooth" });
    },
    [rowIndex, scroller],
  );
  const pendingScroll = useRef<string | null>(null);
  useEffect(() => {
    if (!reveal || handled.has(reveal.nonce) || normalizeRoot(reveal.root) !== normalizeRoot(root)) return;
    const node = findNode(tree, reveal.relPath, reveal.kind === "folder");
    if (!node) return;
    handled.add(reveal.nonce);
    expandAll([...ancestorKeys(node.key), ...(reveal.kind === "folder" ? [node.key] : [])]);
    pendingScroll.current = node.key;
    setRevealed(node.key);
  }, [reveal, root, tree, expandAll, handled]);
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
    const node = findNode(tree, menuRequest.relPath) ?? findNode(tree, menuRequest.relPath, true);
    if (!node) return;
    handled.add(menuRequest.nonce);
    setMenu({ node, x: menuRequest.x, y: menuRequest.y });
  }, [menuRequest, root, tree, handled]);

  // ---- opening and creating ----
  const open = useCallback((node: TreeNode) => {
    const relPath = nodeRelPath(node);
    if (relPath) openDocument({ root, relPath }, { name: node.file ? node.file.name : node.name });
  }, [root]);

  const newNote = useCallback(
    (folder: string, name?: string) => {
      openNewNote(root, listing.notes.map((n) => n.relPath), { folder, ...(name ? { name } : {}) });
      if (folder) expandAll([...ancestorKeys(folder), folder]);
    },
    [root, listing, expandAll],
  );

  const newFolder = useCallback(
    async (parent: string) => {
      const path = newFolderPath(parent, listing);
      try {
        await createFolder(queryClient, root, path);
        if (parent) expandAll([...ancestorKeys(parent), parent]);
        setRenaming(path);
      } catch (e) {
        showNotice(errorText(e));
      }
    },
    [listing, queryClient, root, expandAll],
  );

  useImperativeHandle(ref, () => ({ newFolder, newNote, newLink: (folder: string) => setLinkFolder(folder) }), [newFolder, newNote]);

  // ---- renaming and deleting ----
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

  // ---- selection ----
  const onRowClick = (e: ReactMouseEvent, row: TreeRow) => {
    const node = row.node;
    if (!isDocument(node)) {
      setOpen(node.key, !row.expanded);
      return;
    }
    const id = nodeRelPath(node);
    if (e.shiftKey && anchor.current) {
      const ids = docRows.map((r) => nodeRelPath(r.node));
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
      setSelection(new Set(docRows.map((r) => nodeRelPath(r.node))));
    } else if (e.key === "Escape" && selection.size > 0) {
      setSelection(new Set());
    }
  };

  // ---- drag and drop ----
  const onDragStart = (e: DragEvent, node: TreeNode) => {
    const id = nodeRelPath(node);
    const many = id !== "" && selection.has(id) && selection.size > 1;
    const sources = many ? docRows.filter((r) => selection.has(nodeRelPath(r.node))).map((r) => sourceOf(r.node)) : [sourceOf(node)];
    currentDrag = { root, sources };
    e.dataTransfer.effectAllowed = "move";
    e.dataTransfer.setData(MOVE_TYPE, sources[0].key);
    if (isDocument(node)) {
      const kind = node.file ? node.file.kind : "markdown";
      e.dataTransfer.setData(FILE_TYPE, JSON.stringify({ root, relPath: id, name: node.file ? node.file.name : node.name, kind, isFile: node.file != null }));
    }
  };
  const accepts = (e: DragEvent) => {
    const types = Array.from(e.dataTransfer?.types ?? []);
    return types.includes(MOVE_TYPE) || types.includes("Files");
  };
  const onDragOver = (e: DragEvent, target: string) => {
    if (!accepts(e)) return;
    e.preventDefault();
    e.stopPropagation();
    if (dropKey !== target) setDropKey(target);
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
      if (!Array.from(e.dataTransfer.types).includes(MOVE_TYPE) && dropped.length > 0) {
        await importFiles(queryClient, root, { files: dropped, destDir: target });
        if (target) expandAll([...ancestorKeys(target), target]);
      } else if (drag && normalizeRoot(drag.root) === normalizeRoot(root)) {
        setSelection(new Set());
        if (await moveWithinFolder(queryClient, mainRoot, root, drag.sources, target, listing)) {
          if (target) expandAll([...ancestorKeys(target), target]);
        }
      } else if (drag) {
        setSelection(new Set());
        await moveToOtherFolder(queryClient, mainRoot, { sourceRoot: drag.root, destRoot: root, sources: drag.sources, destFolderKey: target });
      }
    } catch (err) {
      showNotice(errorText(err));
    }
  };

  // ---- menus ----
  const menuEntries = (node: TreeNode): { title: string; entries: MenuEntry[]; footer?: string } => {
    const relPath = nodeRelPath(node);
    const pinned = pins.some((p) => referenceKey(p.root, p.relPath) === referenceKey(root, pinKeyOf(node)));
    const pin: MenuEntry = {
      label: t(pinned ? "tree.unpinFromTop" : "tree.pinToTop"),
      onSelect: () => toggleTreePin(mainRoot, { root, relPath: pinKeyOf(node) }),
    };
    const copies = (path: string): MenuEntry[] => {
      const abs = absolutePath(root, path);
      return [
        { label: t("folder.copyRelativePath"), onSelect: () => void copyText(path).catch((e) => console.error(e)) },
        ...(abs ? [{ label: t("folder.copyAbsolutePath"), onSelect: () => void copyText(abs).catch((e) => console.error(e)) }] : []),
      ];
    };
    const revealItem = (path: string): MenuEntry[] =>
      isDesktop ? [{ label: t(revealLabel()), onSelect: () => void revealPath(queryClient, root, path).catch((e) => showNotice(errorText(e))) }] : [];
    if (!isDocument(node)) {
      return {
        title: t("folder.menu.folder"),
        entries: [
          { label: t("common.rename"), onSelect: () => setRenaming(node.key) },
          ...revealItem(node.key),
          pin,
          "separator",
          ...copies(node.key),
          "separator",
          { label: t("folder.addFolder"), onSelect: () => void newFolder(node.key) },
          { label: t("folder.folderPage"), onSelect: () => newNote(node.key, node.name) },
          { label: t("folder.subPage"), onSelect: () => newNote(node.key) },
          { label: t("folder.newLink"), onSelect: () => setLinkFolder(node.key) },
          "separator",
          {
            node: (
              <TabColorPicker
                value={colors[colorPrefix + node.key]}
                labelKey="folder.background"
                onChange={(c) => setColor(colorPrefix + node.key, c)}
              />
            ),
          },
          "separator",
          { label: t("common.delete"), danger: true, onSelect: () => void remove(node) },
        ],
      };
    }
    const modified = node.file?.modifiedMs ?? node.entry?.modifiedMs ?? 0;
    return {
      title: t(node.file ? "tree.menu.file" : "tree.menu.page"),
      entries: [
        { label: t("common.open"), onSelect: () => open(node) },
        { label: t("common.rename"), onSelect: () => setRenaming(node.key) },
        pin,
        "separator",
        { label: t("sidebar.copyLink"), onSelect: () => void copyText(`[[${node.name}]]`).catch((e) => console.error(e)) },
        ...copies(relPath),
        ...revealItem(relPath),
        ...(node.entry ? [{ label: t("tree.newSubPage"), onSelect: () => newNote(node.key) }] : []),
        "separator",
        ...(node.entry && !node.entry.downloaded
          ? [{ label: t("tree.downloadForOffline"), onSelect: () => void downloadNote(queryClient, root, relPath).catch((e) => showNotice(errorText(e))) }]
          : []),
        { label: t("common.delete"), danger: true, onSelect: () => void remove(node) },
      ],
      footer: modified > 0 ? t("tree.lastEdited", { when: lastEditedFormat.format(new Date(modified)) }) : undefined,
    };
  };

  // ---- rendering ----
  const loading = notes === undefined;
  const start = Math.min(range.start, rows.length);
  const end = Math.min(range.end, rows.length);
  const shown = rows.slice(start, end);
  const activeRef = activeKey;
  const listClass = dropKey === "" ? "orv-pages orv-pages--droproot" : "orv-pages";

  const menuView = menu ? menuEntries(menu.node) : null;

  return (
    <div
      className={listClass}
      role="tree"
      tabIndex={0}
      data-root={root}
      onKeyDown={onKeyDown}
      onDragOver={(e) => onDragOver(e, "")}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDropKey(null);
      }}
      onDrop={(e) => void onDrop(e, "")}
    >
      {loading && rows.length === 0 ? (
        <div className="orv-pages__empty">{t("tree.loading")}</div>
      ) : rows.length === 0 ? (
        <div className="orv-pages__empty">{t("tree.noPagesInside")}</div>
      ) : null}
      <div ref={list} className="orv-pages__rows" style={{ height: rows.length * ROW_HEIGHT }}>
        {shown.map((row, i) => (
          <TreeRowView
            key={row.node.key + (row.node.file ? "\u0000f" : "")}
            row={row}
            top={(start + i) * ROW_HEIGHT}
            root={root}
            active={activeRef != null && nodeRelPath(row.node) === activeRef}
            selected={selection.has(nodeRelPath(row.node))}
            drop={dropKey != null && dropKey !== "" && dropKey === dropTargetOf(row.node) && !row.node.file}
            revealed={revealed === row.node.key}
            pinned={isPinned(row.node)}
            color={isPlainFolder(row.node) || row.node.children.length > 0 ? colors[colorPrefix + row.node.key] : undefined}
            renaming={renaming === row.node.key}
            moreLabel={t("sidebar.moreActions")}
            pinnedLabel={t("tree.pinnedToTop")}
            onClick={(e) => onRowClick(e, row)}
            onToggle={() => setOpen(row.node.key, !row.expanded)}
            onMenu={(x, y) => setMenu({ node: row.node, x, y })}
            onRename={(value) => void commitRename(row.node, value)}
            onCancelRename={() => setRenaming(null)}
            onDragStart={(e) => onDragStart(e, row.node)}
            onDragOver={(e) => onDragOver(e, dropTargetOf(row.node))}
            onDrop={(e) => void onDrop(e, dropTargetOf(row.node))}
          />
        ))}
      </div>
      {menu && menuView && (
        <Menu
          x={menu.x}
          y={menu.y}
          width={232}
          height={200}
          title={menuView.title}
          entries={menuView.entries}
          footer={menuView.footer}
          className="orv-treemenu"
          onClose={() => setMenu(null)}
        />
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

interface TreeRowViewProps {
  row: TreeRow;
  top: number;
  root: string;
  active: boolean;
  selected: boolean;
  drop: boolean;
  revealed: boolean;
  pinned: boolean;
  color: string | undefined;
  renaming: boolean;
  moreLabel: string;
  pinnedLabel: string;
  onClick(e: ReactMouseEvent): void;
  onToggle(): void;
  onMenu(x: number, y: number): void;
  onRename(value: string): void;
  onCancelRename(): void;
  onDragStart(e: DragEvent): void;
  onDragOver(e: DragEvent): void;
  onDrop(e: DragEvent): void;
}

function TreeRowView(p: TreeRowViewProps) {
  const { node, depth, expanded } = p.row;
  const folderOnDisk = isPlainFolder(node) || (node.entry != null && parentOf(node.entry.relPath) === node.key);
  const relPath = nodeRelPath(node);
  const classes = ["orv-page"];
  if (p.active) classes.push("orv-page--active");
  if (p.drop) classes.push("orv-page--drop");
  if (p.selected) classes.push("orv-page--selected");
  if (p.revealed) classes.push("orv-page--reveal");
  if (node.name.startsWith(".") && node.name !== ".u-maker") classes.push("orv-page--dim");
  const kindClass = node.file ? "orv-page--file" : node.entry ? "orv-page--note" : "orv-page--folder";
  classes.push(kindClass);
  const label = node.file ? node.file.name : node.name;
  return (
    <div
      className={classes.join(" ")}
      role="treeitem"
      aria-level={depth + 1}
      aria-selected={p.selected}
      aria-expanded={node.children.length > 0 ? expanded : undefined}
      data-path={relPath || node.key}
      {...(relPath ? { "data-relpath": relPath } : {})}
      {...(folderOnDisk || node.children.length > 0 ? { "data-folder-key": node.key } : {})}
      {...(p.color ? { "data-folder-color": p.color } : {})}
      style={{ position: "absolute", top: p.top, left: 0, right: 0, height: ROW_HEIGHT, paddingLeft: 6 + 14 * depth }}
      draggable={!p.renaming}
      onClick={p.renaming ? undefined : p.onClick}
      onContextMenu={(e) => {
        e.preventDefault();
        p.onMenu(e.clientX, e.clientY);
      }}
      onDragStart={p.onDragStart}
      onDragOver={p.onDragOver}
      onDrop={p.onDrop}
    >
      <span
        className={node.children.length > 0 ? (expanded ? "orv-page__caret orv-page__caret--open" : "orv-page__caret") : "orv-page__caret orv-page__caret--none"}
        onClick={(e) => {
          if (node.children.length === 0) return;
          e.stopPropagation();
          p.onToggle();
        }}
        aria-hidden="true"
      />
      {node.file ? (
        <FileBadge kind={node.file.kind} name={node.file.name} className="orv-page__icon" />
      ) : node.entry ? (
        <span className={node.entry.downloaded ? "orv-page__icon orv-icon-note" : "orv-page__icon orv-icon-cloud"} aria-hidden="true" />
      ) : (
        <span
          className={node.name.startsWith(".") ? "orv-page__icon orv-icon-dotfolder" : expanded ? "orv-page__icon orv-icon-folder-open" : "orv-page__icon orv-icon-folder"}
          aria-hidden="true"
        />
      )}
      {p.renaming ? (
        <RenameField value={label} onCommit={p.onRename} onCancel={p.onCancelRename} />
      ) : (
        <span className="orv-page__name" title={relPath || node.key}>
          {label}
        </span>
      )}
      {p.pinned && <span className="orv-page__pin" title={p.pinnedLabel} aria-label={p.pinnedLabel} />}
      <button
        type="button"
        className="orv-page__more"
        aria-label={p.moreLabel}
        title={p.moreLabel}
        onClick={(e) => {
          e.stopPropagation();
          const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
          p.onMenu(r.left, r.bottom);
        }}
      />
    </div>
  );
}

function RenameField({ value, onCommit, onCancel }: { value: string; onCommit(v: string): void; onCancel(): void }) {
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <input
      ref={input}
      className="orv-page__rename"
      defaultValue={value}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          done.current = true;
          onCommit(e.currentTarget.value);
        } else if (e.key === "Escape") {
          done.current = true;
          onCancel();
        }
      }}
      onBlur={(e) => {
        if (!done.current) {
          done.current = true;
          onCommit(e.currentTarget.value);
        }
      }}
    />
  );
}
