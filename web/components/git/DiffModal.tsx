"use client";

import { DiffPane, type DiffTarget } from "./DiffPane";

/** The diff pane in an overlay; a click outside the dialog closes it. */
export function DiffModal({ root, target, onClose }: { root: string; target: DiffTarget; onClose: () => void }) {
  return (
    <div
      className="orv-git__overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="orv-git__dialog" role="dialog" aria-modal="true">
        <DiffPane root={root} target={target} onClose={onClose} />
      </div>
    </div>
  );
}
