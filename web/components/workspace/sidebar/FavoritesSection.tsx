"use client";

import { useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { type ItemRef, useFavorites } from "@/lib/workspace/marks";
import { lastSegment, requestDocumentMenu } from "@/lib/workspace/sidebar";
import { type DocRef, openDocument, sameRef } from "@/lib/workspace/tabs";

import { SectionCaret } from "./SectionCaret";

export const markName = (r: ItemRef) => r.name || lastSegment(r.relPath).replace(/\.md$/i, "");

// open at first, and as the user left it for the window's life
let openNow = true;

/**
 * The workspace's favourites: one star row each, opening on a click; the "more" button and the
 * context menu show the full menu of the tree that holds the document.
 */
export function FavoritesSection({ mainRoot, active }: { mainRoot: string; active: DocRef | null }) {
  const { t } = useI18n();
  const { favorites } = useFavorites(mainRoot);
  const [open, setOpenState] = useState(openNow);
  const setOpen = (v: boolean) => setOpenState((openNow = v));
  const menuAt = (r: ItemRef, x: number, y: number) => requestDocumentMenu(r.root, r.relPath, x, y);
  return (
    <section className="orv-section orv-section--favorites">
      <button type="button" className="orv-section__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <SectionCaret open={open} />
        {t("sidebar.section.favorites")}
      </button>
      {open && (
        <div className="orv-section__body">
          {favorites.length === 0 ? (
            <div className="orv-pages__empty">{t("sidebar.favorites.empty")}</div>
          ) : (
            favorites.map((r) => (
              <div
                key={`${r.root}\u0000${r.relPath}`}
                className={sameRef(active, r) ? "orv-recent orv-favorite orv-favorite--active" : "orv-recent orv-favorite"}
                data-path={r.relPath}
                data-root={r.root}
                onClick={() => openDocument({ root: r.root, relPath: r.relPath }, { name: markName(r) })}
                onContextMenu={(e) => {
                  e.preventDefault();
                  menuAt(r, e.clientX, e.clientY);
                }}
              >
                <span className="orv-recent__icon orv-icon-star" aria-hidden="true" />
                <span className="orv-recent__name">{markName(r)}</span>
                <IconButton
                  className="orv-page__more orv-favorite__more"
                  label={t("sidebar.moreActions")}
                  stopPropagation
                  onClick={(e) => {
                    const b = e.currentTarget.getBoundingClientRect();
                    menuAt(r, b.left, b.bottom);
                  }}
                />
              </div>
            ))
          )}
        </div>
      )}
    </section>
  );
}
