"use client";

import { type ReactNode, useEffect, useLayoutEffect, useRef, useState } from "react";

import { clampMenu } from "../menus";

export interface MenuItem {
  label: string;
  onSelect(): void;
  disabled?: boolean;
  danger?: boolean;
}

export type MenuEntry = MenuItem | "separator" | { node: ReactNode };

export interface MenuProps {
  x: number;
  y: number;
  /** The box the menu is first clamped for (a row menu's by default); it is clamped again to its real size. */
  width?: number;
  height?: number;
  title?: string;
  entries: readonly MenuEntry[];
  footer?: ReactNode;
  className?: string;
  onClose(): void;
}

/** A menu at a point over a backdrop; Escape or a click on the backdrop closes it. */
export function Menu({ x, y, width = 232, height = 200, title, entries, footer, className, onClose }: MenuProps) {
  const [pos, setPos] = useState(() => clampMenu(x, y, width, height));
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.height > 0) setPos(clampMenu(x, y, r.width, r.height));
  }, [x, y]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);
  return (
    <>
      <div className="orv-menu-backdrop" onMouseDown={onClose} onContextMenu={(e) => (e.preventDefault(), onClose())} />
      <div ref={box} className={className ? `orv-menu ${className}` : "orv-menu"} role="menu" style={{ left: pos.left, top: pos.top }}>
        {title && <div className="orv-menu__title">{title}</div>}
        {entries.map((e, i) =>
          e === "separator" ? (
            <div key={i} className="orv-menu__sep" role="separator" />
          ) : "node" in e ? (
            <div key={i}>{e.node}</div>
          ) : (
            <button
              key={i}
              type="button"
              role="menuitem"
              className={e.danger ? "orv-menu__item orv-menu__item--danger" : "orv-menu__item"}
              disabled={e.disabled}
              onClick={() => {
                onClose();
                e.onSelect();
              }}
            >
              {e.label}
            </button>
          ),
        )}
        {footer && <div className="orv-menu__footer">{footer}</div>}
      </div>
    </>
  );
}
