"use client";

import { useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { type ItemRef, removeRecent, useRecents } from "@/lib/workspace/sidebar";
import { openDocument } from "@/lib/workspace/tabs";

import { Menu } from "./Menu";
import { markName as nameOf } from "./FavoritesSection";
import { copyEntry, copyPathEntries, favoriteEntry } from "./menuEntries";
import { SectionCaret } from "./SectionCaret";

/** The documents opened lately (closed at first); each opens on a click and has a menu. */
export function RecentsSection({ mainRoot }: { mainRoot: string }) {
  const { t } = useI18n();
  const recents = useRecents(mainRoot);
  const [open, setOpen] = useState(false);
  const [menu, setMenu] = useState<{ ref: ItemRef; x: number; y: number } | null>(null);
  const openRecent = (r: ItemRef) => openDocument({ root: r.root, relPath: r.relPath }, { name: nameOf(r) });
  return (
    <section className="orv-section orv-section--recents">
      <button type="button" className="orv-section__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <SectionCaret open={open} />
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
                onClick={() => openRecent(r)}
                onContextMenu={(e) => {
                  e.preventDefault();
                  setMenu({ ref: r, x: e.clientX, y: e.clientY });
                }}
              >
                <span className="orv-recent__icon orv-icon-clock" aria-hidden="true" />
                <span className="orv-recent__name">{nameOf(r)}</span>
                <IconButton
                  className="orv-recent__remove"
                  label={t("sidebar.removeFromRecents")}
                  stopPropagation
                  onClick={() => removeRecent(mainRoot, r)}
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
          title={nameOf(menu.ref)}
          entries={[
            { label: t("common.open"), onSelect: () => openRecent(menu.ref) },
            favoriteEntry(t, mainRoot, menu.ref, nameOf(menu.ref)),
            copyEntry(t("sidebar.copyLink"), `[[${nameOf(menu.ref)}]]`),
            ...copyPathEntries(t, menu.ref.root, menu.ref.relPath),
          ]}
          onClose={() => setMenu(null)}
        />
      )}
    </section>
  );
}
