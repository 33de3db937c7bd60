"use client";
// The bookmarks popover: every bookmark of this device grouped by workspace (the open one
// first), each opening on a click and with its remove button.
import { useEffect, useRef } from "react";

import { FileBadge, IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { fileKindOf } from "@/lib/fileKinds";
import { type Bookmark, groupBookmarks, type PopoverAnchor } from "@/lib/workspace/marks";

export interface BookmarksPopoverProps {
  bookmarks: readonly Bookmark[];
  activeWorkspaceRoot: string;
  onOpen(b: Bookmark): void;
  onRemove(b: Bookmark): void;
  onClearAll(): void;
  onClose(): void;
  anchor: PopoverAnchor;
}

const lastSegment = (path: string) => path.replace(/[\\/]+$/, "").split(/[\\/]/).pop() ?? "";
export const bookmarkLabel = (b: Bookmark) => b.name || lastSegment(b.relPath) || lastSegment(b.root) || b.root;

export function BookmarksPopover({ bookmarks, activeWorkspaceRoot, onOpen, onRemove, onClearAll, onClose, anchor }: BookmarksPopoverProps) {
  const { t } = useI18n();
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const target = e.target as Element | null;
      // the rail button toggles the popover itself
      if (box.current?.contains(target) || target?.closest?.('[data-rail="bookmarks"]')) return;
      onClose();
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    document.addEventListener("mousedown", onDown, true);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  const current = normalizeRoot(activeWorkspaceRoot);
  const groups = groupBookmarks(bookmarks);
  groups.sort((a, b) => Number(normalizeRoot(b.workspaceRoot) === current) - Number(normalizeRoot(a.workspaceRoot) === current));
  const style = {
    left: anchor.left + 6,
    top: anchor.top,
    maxHeight: `min(70vh, 560px, calc(100dvh - ${anchor.top}px - 34px))`,
  };
  return (
    <div ref={box} className="orv-bmpop" role="dialog" aria-label={t("bookmarks.title")} style={style} data-orvane-popover="">
      <div className="orv-bmpop__head">
        <span className="orv-bmpop__title">{t("bookmarks.title")}</span>
        <span className="orv-bmpop__count">{bookmarks.length}</span>
        {bookmarks.length > 0 && (
          <button type="button" className="orv-bmpop__clear" onClick={() => window.confirm(t("bookmarks.clearAllConfirm")) && onClearAll()}>
            {t("common.deleteAll")}
          </button>
        )}
        <IconButton className="orv-bmpop__close" label={t("common.close")} onClick={onClose} />
      </div>
      <div className="orv-bmpop__body">
        {bookmarks.length === 0 ? (
          <p className="orv-bmpop__empty">{t("bookmarks.empty")}</p>
        ) : (
          groups.map((g) => (
            <section key={normalizeRoot(g.workspaceRoot)} className="orv-bmpop__group" data-root={g.workspaceRoot}>
              <h3 className="orv-bmpop__ws">
                <span className="orv-bmpop__wsname">{g.workspaceName}</span>
                {normalizeRoot(g.workspaceRoot) === current && <span className="orv-bmpop__current">{t("bookmarks.currentWorkspace")}</span>}
                <span className="orv-bmpop__wscount">{g.bookmarks.length}</span>
              </h3>
              {g.bookmarks.map((b) => (
                <div key={`${b.root}\u0000${b.relPath}`} className="orv-bmpop__item" data-path={b.relPath}>
                  <button type="button" className="orv-bmpop__open" title={b.relPath || b.root} onClick={() => onOpen(b)}>
                    {b.kind === "folder" ? (
                      <span className="orv-bmpop__icon orv-icon-folder" aria-hidden="true" />
                    ) : (
                      <FileBadge kind={fileKindOf(b.relPath)} name={lastSegment(b.relPath)} className="orv-bmpop__icon" />
                    )}
                    <span className="orv-bmpop__name">{bookmarkLabel(b)}</span>
                    <span className="orv-bmpop__path">{b.relPath || b.root}</span>
                  </button>
                  <IconButton className="orv-bmpop__remove" label={t("bookmarks.remove")} onClick={() => onRemove(b)} />
                </div>
              ))}
            </section>
          ))
        )}
      </div>
    </div>
  );
}
