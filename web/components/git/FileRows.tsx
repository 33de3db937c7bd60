import { useQueries } from "@tanstack/react-query";
import { memo, useLayoutEffect, useMemo, useReducer, useState } from "react";

import type { GitFileStatus } from "@/lib/git";
import { badgeOf, fileTitle, gitQueries, isFolderEntry, isSubmodule, splitPath, treeIndent, treeRowsView, type FileRow as TreeRow, type RowsView } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { useWindowedRows } from "./useWindowedRows";

export interface FileAction {
  /** The button's text. */
  text: string;
  /** Its label for a path. */
  label: (path: string) => string;
  run: (file: GitFileStatus) => void;
}

interface Props {
  /** The working folder: an untracked folder's files are asked of it when the folder is opened. */
  root: string;
  files: readonly GitFileStatus[];
  letter: (file: GitFileStatus) => string;
  /** A letter's title (a conflict's kind). */
  letterTitle?: (file: GitFileStatus) => string | undefined;
  tree: boolean;
  actions: readonly FileAction[];
  onOpen: (file: GitFileStatus) => void;
}

/** The height of every row, so that only the rows in view need drawing. */
export const FILE_ROW_HEIGHT = 24;

type Row =
  | { kind: "folder"; key: string; name: string; indent: number; collapsed: boolean }
  | { kind: "file"; key: string; file: GitFileStatus; name?: string; indent?: number; opened?: boolean };

interface RowProps {
  file: GitFileStatus;
  letter: string;
  letterTitle?: string;
  name?: string;
  indent?: number;
  /** For an untracked folder: whether its files are shown. */
  opened?: boolean;
  onToggle?: (path: string) => void;
  actions: readonly FileAction[];
  onOpen: (file: GitFileStatus) => void;
}

const FileRow = memo(function FileRow({ file, letter, letterTitle, name: shownName, indent, opened, onToggle, actions, onOpen }: RowProps) {
  const { t } = useI18n();
  const { dir, name } = splitPath(file.path);
  const folder = onToggle != null;
  const submodule = isSubmodule(file);
  return (
    <div
      className={`orv-git__file${folder ? " orv-git__file--folder" : ""}`}
      title={submodule ? t("git.submodule.title", { path: file.path }) : fileTitle(file)}
      style={indent != null ? { paddingLeft: indent } : undefined}
      aria-expanded={folder ? opened === true : undefined}
      onClick={() => (folder ? onToggle(file.path) : onOpen(file))}
    >
      <span className={`orv-git__badge orv-git__badge--${badgeOf(letter)}`} title={letterTitle}>
        {letter}
      </span>
      {folder && (
        <button
          type="button"
          className={`orv-git__disclose${opened ? "" : " orv-git__disclose--closed"}`}
          aria-label={t(opened ? "git.folder.hide" : "git.folder.show", { path: file.path })}
          title={t(opened ? "git.folder.hide" : "git.folder.show", { path: file.path })}
          onClick={(e) => {
            e.stopPropagation();
            onToggle(file.path);
          }}
        />
      )}
      {shownName == null && dir && <span className="orv-git__dir">{dir}</span>}
      <span className="orv-git__name">{shownName ?? name}</span>
      {submodule && <span className="orv-git__tag orv-git__tag--submodule">{t("git.submodule")}</span>}
      <span className="orv-git__actions">
        {actions.map((a) => {
          const label = a.label(file.path);
          return (
            <button
              key={a.text}
              type="button"
              className="orv-git__action"
              aria-label={label}
              title={label}
              onClick={(e) => {
                e.stopPropagation();
                a.run(file);
              }}
            >
              {a.text}
            </button>
          );
        })}
      </span>
    </div>
  );
});

/**
 * The files of one section, as a list or as a folder tree whose folder rows fold. An untracked
 * folder (one entry, as git lists it) opens to the files below it, asked of git when opened.
 * Only the rows in view are drawn.
 */
export function FileRows({ root, files, letter, letterTitle, tree, actions, onOpen }: Props) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [opened, setOpened] = useState<ReadonlySet<string>>(new Set());
  const openFolders = useMemo(
    () => (opened.size === 0 ? [] : files.filter((f) => isFolderEntry(f.path) && opened.has(f.path)).map((f) => f.path)),
    [files, opened],
  );
  const inside = useQueries({ queries: openFolders.map((folder) => gitQueries.folderStatus(root, folder)) });
  const insideOf = new Map(openFolders.map((folder, i) => [folder, inside[i]?.data?.unstaged.filter((f) => f.path !== folder)]));
  const insideKey = openFolders.map((folder, i) => `${folder}:${inside[i]?.dataUpdatedAt ?? 0}`).join("|");

  // The rows are made as they come into view; only an opened untracked folder, whose files go
  // in below its row, has every row made at once.
  const rows = useMemo((): RowsView<Row> => {
    const fileRow = (file: GitFileStatus, name: string | undefined, indent: number | undefined): Row => ({
      kind: "file",
      key: file.path,
      file,
      name,
      indent,
      opened: isFolderEntry(file.path) ? opened.has(file.path) : undefined,
    });
    const treeRow = (row: TreeRow<GitFileStatus>): Row =>
      row.kind === "folder"
        ? { kind: "folder", key: `d:${row.key}`, name: row.name, indent: treeIndent(row.level), collapsed: row.collapsed }
        : fileRow(row.file, row.name, treeIndent(row.level));
    const view = tree ? treeRowsView(files, collapsed) : null;
    if (openFolders.length === 0)
      return view
        ? {
            get length() {
              return view.length;
            },
            get soFar() {
              return view.soFar;
            },
            row: (i) => {
              const row = view.row(i);
              return row && treeRow(row);
            },
          }
        : { length: files.length, row: (i) => fileRow(files[i], undefined, undefined) };
    const out: Row[] = [];
    const add = (row: Row) => {
      out.push(row);
      if (row.kind !== "file" || !row.opened) return;
      const deeper = (row.indent ?? 6) + 13;
      for (const f of insideOf.get(row.file.path) ?? []) out.push({ kind: "file", key: `${row.file.path}\0${f.path}`, file: f, name: f.path.slice(row.file.path.length), indent: deeper });
    };
    if (view) for (let i = 0; i < view.length; i++) add(treeRow(view.row(i)));
    else for (const f of files) add(fileRow(f, undefined, undefined));
    return { length: out.length, row: (i) => out[i] };
    // the folders' answers are read through insideKey
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [files, tree, collapsed, opened, insideKey]);

  const toggleIn = (set: typeof setCollapsed) => (key: string) =>
    set((prev) => {
      const next = new Set(prev);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const toggleFolder = useMemo(() => toggleIn(setCollapsed), []);
  const toggleOpened = useMemo(() => toggleIn(setOpened), []);

  // A tree's rows are counted as far as they were made (the folders below them as their files):
  // the count grows to the exact one as the rows come into view.
  const count = rows.soFar ?? rows.length;
  const { ref, first, last } = useWindowedRows(count, FILE_ROW_HEIGHT);
  const shown = [];
  for (let i = first; i < last; i++) {
    const row = rows.row(i);
    if (row == null) break;
    shown.push(
      row.kind === "folder" ? (
        <button
          key={row.key}
          type="button"
          className={`orv-git__folder${row.collapsed ? " orv-git__folder--collapsed" : ""}`}
          style={{ paddingLeft: row.indent }}
          aria-expanded={!row.collapsed}
          title={row.key.slice(2)}
          onClick={() => toggleFolder(row.key.slice(2))}
        >
          {row.name}
        </button>
      ) : (
        <FileRow
          key={row.key}
          file={row.file}
          letter={letter(row.file)}
          letterTitle={letterTitle?.(row.file)}
          name={row.name}
          indent={row.indent}
          opened={row.opened}
          onToggle={row.opened != null ? toggleOpened : undefined}
          actions={actions}
          onOpen={onOpen}
        />
      ),
    );
  }
  const counted = rows.soFar ?? rows.length;
  // rows made here changed the count where the view reaches its end: draw again with it
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const cut = counted !== count && last >= Math.min(count, counted);
  useLayoutEffect(() => {
    if (cut) redraw();
  });
  return (
    <div className="orv-git__rows" ref={ref} style={{ height: counted * FILE_ROW_HEIGHT }}>
      <div className="orv-git__rows-window" style={{ transform: `translateY(${first * FILE_ROW_HEIGHT}px)` }}>
        {shown}
      </div>
    </div>
  );
}
