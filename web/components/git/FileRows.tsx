import { memo, useMemo, useState } from "react";

import type { GitFileStatus } from "@/lib/git";
import { badgeOf, fileTitle, splitPath, treeIndent, treeRows } from "@/lib/git";

export interface FileAction {
  /** The button's text. */
  text: string;
  /** Its label for a path. */
  label: (path: string) => string;
  run: (file: GitFileStatus) => void;
}

interface Props {
  files: readonly GitFileStatus[];
  letter: (file: GitFileStatus) => string;
  tree: boolean;
  actions: readonly FileAction[];
  onOpen: (file: GitFileStatus) => void;
}

interface RowProps {
  file: GitFileStatus;
  letter: string;
  tree: boolean;
  indent?: number;
  actions: readonly FileAction[];
  onOpen: (file: GitFileStatus) => void;
}

const FileRow = memo(function FileRow({ file, letter, tree, indent, actions, onOpen }: RowProps) {
  const { dir, name } = splitPath(file.path);
  return (
    <div className="orv-git__file" title={fileTitle(file)} style={indent != null ? { paddingLeft: indent } : undefined} onClick={() => onOpen(file)}>
      <span className={`orv-git__badge orv-git__badge--${badgeOf(letter)}`}>{letter}</span>
      {!tree && dir && <span className="orv-git__dir">{dir}</span>}
      <span className="orv-git__name">{name}</span>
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

/** The files of one section, as a list or as a folder tree whose folder rows fold. */
export function FileRows({ files, letter, tree, actions, onOpen }: Props) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const rows = useMemo(() => (tree ? treeRows(files, collapsed) : null), [files, tree, collapsed]);
  if (!rows) return files.map((f) => <FileRow key={f.path} file={f} letter={letter(f)} tree={false} actions={actions} onOpen={onOpen} />);
  const toggle = (key: string) =>
    setCollapsed((prev) => {
      const next = new Set(prev);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  return rows.map((row) =>
    row.kind === "folder" ? (
      <button
        key={`d:${row.key}`}
        type="button"
        className={`orv-git__folder${row.collapsed ? " orv-git__folder--collapsed" : ""}`}
        style={{ paddingLeft: treeIndent(row.level) }}
        aria-expanded={!row.collapsed}
        title={row.key}
        onClick={() => toggle(row.key)}
      >
        {row.name}
      </button>
    ) : (
      <FileRow key={row.key} file={row.file} letter={letter(row.file)} tree indent={treeIndent(row.level)} actions={actions} onOpen={onOpen} />
    ),
  );
}
