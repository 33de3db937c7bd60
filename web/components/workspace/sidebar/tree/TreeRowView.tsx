import type { DragEvent, MouseEvent as ReactMouseEvent } from "react";

import { FileBadge, IconButton } from "@/components/shared";
import { treeItems, useRegistry } from "@/lib/workspace/frame";
import { isPlainFolder, nodeRelPath, parentOf, type TreeRow } from "@/lib/workspace/sidebar";

import { RenameField } from "./RenameField";
import { ROW_HEIGHT } from "./useTreeWindow";

export interface TreeRowViewProps {
  row: TreeRow;
  top: number;
  /** The tree's workspace folder and the open workspace's main root (for the features' row marks). */
  root: string;
  mainRoot: string;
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

function rowClass(p: TreeRowViewProps): string {
  const { node } = p.row;
  const classes = ["orv-page"];
  if (p.active) classes.push("orv-page--active");
  if (p.drop) classes.push("orv-page--drop");
  if (p.selected) classes.push("orv-page--selected");
  if (p.revealed) classes.push("orv-page--reveal");
  if (node.name.startsWith(".") && node.name !== ".u-maker") classes.push("orv-page--dim");
  classes.push(node.file ? "orv-page--file" : node.entry ? "orv-page--note" : "orv-page--folder");
  return classes.join(" ");
}

/** The marks features put after a row's name. */
function RowMarks({ root, mainRoot, row }: Pick<TreeRowViewProps, "root" | "mainRoot" | "row">) {
  const entries = useRegistry(treeItems);
  const { node } = row;
  const relPath = nodeRelPath(node) || node.key;
  const kind = node.file ? "file" : node.entry ? "note" : "folder";
  return (
    <>
      {entries.map((e) => (e.Mark ? <e.Mark key={e.id} root={root} mainRoot={mainRoot} relPath={relPath} kind={kind} name={node.name} /> : null))}
    </>
  );
}

/** One row of the file tree, placed absolutely at `top` in the list. */
export function TreeRowView(p: TreeRowViewProps) {
  const { node, depth, expanded } = p.row;
  const folderOnDisk = isPlainFolder(node) || (node.entry != null && parentOf(node.entry.relPath) === node.key);
  const relPath = nodeRelPath(node);
  const label = node.file ? node.file.name : node.name;
  return (
    <div
      className={rowClass(p)}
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
        className={
          node.children.length > 0
            ? expanded
              ? "orv-page__caret orv-page__caret--open"
              : "orv-page__caret"
            : "orv-page__caret orv-page__caret--none"
        }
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
          className={
            node.name.startsWith(".")
              ? "orv-page__icon orv-icon-dotfolder"
              : expanded
                ? "orv-page__icon orv-icon-folder-open"
                : "orv-page__icon orv-icon-folder"
          }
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
      <RowMarks root={p.root} mainRoot={p.mainRoot} row={p.row} />
      {p.pinned && <span className="orv-page__pin" title={p.pinnedLabel} aria-label={p.pinnedLabel} />}
      <IconButton
        className="orv-page__more"
        label={p.moreLabel}
        stopPropagation
        onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          p.onMenu(r.left, r.bottom);
        }}
      />
    </div>
  );
}
