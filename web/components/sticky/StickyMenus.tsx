"use client";
// The sticky note's two small menus: the icon picker of a row and the importance menu.
import { useEffect } from "react";

import { useI18n } from "@/lib/i18n";
import { iconLabel, MENU_WIDTH, STICKY_ICONS } from "@/lib/sticky";

import { ICONS } from "./icons";

export function IconPicker({ onPick, onClose }: { onPick(id: string | undefined): void; onClose(): void }) {
  const { t } = useI18n();
  return (
    <div className="orv-sticky-note__picker" role="dialog" aria-label={t("todo.sticky.icon")} data-orvane-drag-region="false">
      <div className="orv-sticky-note__picker-grid">
        {STICKY_ICONS.map((id) => {
          const Icon = ICONS[id];
          return (
            <button key={id} type="button" aria-label={iconLabel(id)} title={iconLabel(id)} onClick={() => onPick(id)}>
              <Icon aria-hidden="true" />
            </button>
          );
        })}
      </div>
      <button type="button" className="orv-sticky-note__picker-clear" onClick={() => onPick(undefined)}>
        {t("todo.sticky.icon.clear")}
      </button>
      <button type="button" className="orv-sticky-note__picker-close" aria-label={t("common.close")} onClick={onClose}>
        ×
      </button>
    </div>
  );
}

export interface MenuState {
  key: string;
  x: number;
  y: number;
  high: boolean;
}

export function ImportanceMenu({ menu, onChoose, onClose }: { menu: MenuState; onChoose(high: boolean): void; onClose(): void }) {
  const { t } = useI18n();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div
      className="orv-sticky-note__backdrop"
      data-orvane-drag-region="false"
      onClick={onClose}
      onContextMenu={(e) => {
        e.preventDefault();
        onClose();
      }}
    >
      <div
        className="orv-sticky-note__menu"
        role="menu"
        aria-label={t("todo.sticky.importance")}
        style={{ left: menu.x, top: menu.y, width: MENU_WIDTH }}
        onClick={(e) => e.stopPropagation()}
      >
        <button type="button" role="menuitemradio" aria-checked={menu.high} onClick={() => onChoose(true)}>
          {t("todo.sticky.importance.high")}
        </button>
        <button type="button" role="menuitemradio" aria-checked={!menu.high} onClick={() => onChoose(false)}>
          {t("todo.sticky.importance.normal")}
        </button>
      </div>
    </div>
  );
}
