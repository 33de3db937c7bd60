"use client";
// One row of the sticky note: drag handle, check mark, icon button, text, source and due date.
import type { DragEvent, KeyboardEvent, MouseEvent } from "react";

import { useI18n } from "@/lib/i18n";
import type { ShownItem } from "@/lib/sticky";

import { RowIcon } from "./icons";

export interface RowProps {
  item: ShownItem;
  dragging: boolean;
  handle: Record<string, unknown> & { onDragStart(e: DragEvent): void; onKeyDown(e: KeyboardEvent): void };
  drop: { onDragOver(e: DragEvent): void; onDrop(e: DragEvent<HTMLElement>): void };
  onIcon(anchor: HTMLElement): void;
  onMenu(e: MouseEvent): void;
  now: Date;
}

/** Due before the end of today. */
function dueByToday(dueIso: string, now: Date): boolean {
  const at = Date.parse(dueIso);
  return Number.isFinite(at) && at < new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
}

function dueText(dueIso: string): string {
  const at = Date.parse(dueIso);
  return Number.isFinite(at) ? new Date(at).toLocaleDateString(undefined, { month: "short", day: "numeric" }) : "";
}

export function StickyRow({ item, dragging, handle, drop, onIcon, onMenu, now }: RowProps) {
  const { t } = useI18n();
  const classes = ["orv-sticky-note__item"];
  if (item.completed) classes.push("orv-sticky-note__item--done");
  if (item.priority === "high") classes.push("orv-sticky-note__item--important");
  if (dragging) classes.push("orv-sticky-note__item--dragging");
  const meta = item.source === "custom" ? t("todo.sticky.source.custom") : item.group || t("todo.sticky.source.reminder");
  const overdue = !!item.dueIso && !item.completed && dueByToday(item.dueIso, now);
  return (
    <li className={classes.join(" ")} onContextMenu={onMenu} {...drop}>
      <button type="button" className="orv-sticky-note__handle" aria-label={t("todo.sticky.reorder")} title={t("todo.sticky.reorder")} {...handle}>
        ⋮⋮
      </button>
      {item.completed && (
        <span className="orv-sticky-note__check" aria-hidden="true">
          ✓
        </span>
      )}
      <button type="button" className="orv-sticky-note__icon" aria-label={t("todo.sticky.icon")} title={t("todo.sticky.icon")} onClick={(e) => onIcon(e.currentTarget)}>
        <RowIcon id={item.icon} />
      </button>
      <div className="orv-sticky-note__main">
        <span className="orv-sticky-note__text">{item.text}</span>
        <span className="orv-sticky-note__meta">
          {meta}
          {item.dueIso && <span className={overdue ? "orv-sticky-note__due orv-sticky-note__due--overdue" : "orv-sticky-note__due"}>{dueText(item.dueIso)}</span>}
        </span>
      </div>
    </li>
  );
}
