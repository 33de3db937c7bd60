import type { ReactNode } from "react";

import type { GitFileStatus } from "@/lib/git";

import { FileRows, type FileAction } from "./FileRows";

interface Props {
  root: string;
  title: string;
  files: readonly GitFileStatus[];
  letter: (file: GitFileStatus) => string;
  letterTitle?: (file: GitFileStatus) => string | undefined;
  tree: boolean;
  actions: readonly FileAction[];
  /** The head's own actions (shown when the list is not empty). */
  head?: ReactNode;
  empty?: string;
  warning?: boolean;
  onOpen: (file: GitFileStatus) => void;
}

/** One section of changed files: head with its count and actions, the rows, or the empty text. */
export function FileSection({ root, title, files, letter, letterTitle, tree, actions, head, empty, warning, onOpen }: Props) {
  return (
    <section className={`orv-git__section${warning ? " orv-git__section--warning" : ""}`} aria-label={title}>
      <div className="orv-git__section-head">
        <span>{title}</span>
        <span className="orv-git__count">{files.length}</span>
        <span className="orv-git__spacer" />
        {files.length > 0 && head}
      </div>
      <div className="orv-git__section-body">
        {files.length === 0 && empty ? (
          <div className="orv-git__muted">{empty}</div>
        ) : (
          <FileRows root={root} files={files} letter={letter} letterTitle={letterTitle} tree={tree} actions={actions} onOpen={onOpen} />
        )}
      </div>
    </section>
  );
}
