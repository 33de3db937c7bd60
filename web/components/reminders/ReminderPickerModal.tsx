"use client";
// The reminder picker: the open reminders of the given groups, searched by title, handed out one
// (single mode) or several at once (multiple mode).
import { useEffect, useMemo, useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { useIncompleteReminders } from "@/lib/reminders";

import "./reminders.css";

export interface PickedReminder {
  id: string;
  title: string;
  listName?: string;
  dueIso?: string;
  notes?: string;
}

export interface ReminderPickerModalProps {
  open: boolean;
  isDesktop: boolean;
  groups: string[];
  selectionMode?: "single" | "multiple";
  excludedIds?: readonly string[];
  onPick?(item: PickedReminder): void;
  onPickMany?(items: PickedReminder[]): void;
  onClose(): void;
}

export function ReminderPickerModal({ open, isDesktop, groups, selectionMode = "single", excludedIds, onPick, onPickMany, onClose }: ReminderPickerModalProps) {
  const { t } = useI18n();
  const multiple = selectionMode === "multiple";
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const query = useIncompleteReminders(open && isDesktop);
  useEscapeClose(onClose, open);
  useEffect(() => {
    setSearch("");
    setSelected(new Set());
  }, [open, selectionMode]);

  const items = useMemo(() => {
    const wanted = new Set(groups.map((g) => g.trim()));
    const excluded = new Set(excludedIds ?? []);
    const needle = search.trim().toLowerCase();
    return (query.data ?? [])
      .filter((r) => r.listName !== undefined && wanted.has(r.listName.trim()) && !excluded.has(r.id))
      .filter((r) => !needle || r.title.toLowerCase().includes(needle))
      .map((r): PickedReminder => ({ id: r.id, title: r.title, listName: r.listName, dueIso: r.dueIso, notes: r.notes }));
  }, [query.data, groups, excludedIds, search]);

  if (!open) return null;
  const choose = (item: PickedReminder) => {
    if (!multiple) {
      onPick?.(item);
      onClose();
      return;
    }
    const next = new Set(selected);
    if (!next.delete(item.id)) next.add(item.id);
    setSelected(next);
  };
  const sub = (r: PickedReminder) => [r.listName, r.dueIso ? new Date(r.dueIso).toLocaleDateString() : undefined].filter(Boolean).join(" · ");

  return (
    <div className="orv-rpick" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-rpick__dialog" role="dialog" aria-modal="true" aria-label={t(multiple ? "file.mindmap.rpick.importTitle" : "file.mindmap.rpick.title")}>
        <div className="orv-rpick__title">{t(multiple ? "file.mindmap.rpick.importTitle" : "file.mindmap.rpick.title")}</div>
        {!isDesktop ? (
          <div className="orv-todo__muted">{t("file.mindmap.rpick.desktopOnly")}</div>
        ) : (
          <>
            <input type="search" autoFocus value={search} onChange={(e) => setSearch(e.target.value)} placeholder={t("file.mindmap.rpick.search")} aria-label={t("file.mindmap.rpick.search")} />
            {query.isLoading ? (
              <div className="orv-todo__muted">{t("file.mindmap.rpick.loading")}</div>
            ) : query.error ? (
              <div className="orv-todo__error">{query.error.message}</div>
            ) : items.length === 0 ? (
              <div className="orv-todo__muted">{t("file.mindmap.rpick.empty")}</div>
            ) : (
              <ul className="orv-rpick__list">
                {items.map((r) => (
                  <li key={r.id}>
                    <button type="button" className="orv-rpick__row" aria-pressed={multiple ? selected.has(r.id) : undefined} onClick={() => choose(r)}>
                      <span className="orv-rpick__rowTitle">{r.title}</span>
                      {sub(r) ? <span className="orv-rpick__rowSub">{sub(r)}</span> : null}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
        {multiple ? (
          <div className="orv-rpick__foot">
            <span>{t("file.mindmap.rpick.selected", { count: selected.size })}</span>
            <button type="button" onClick={onClose}>
              {t("common.cancel")}
            </button>
            <button
              type="button"
              disabled={selected.size === 0}
              onClick={() => {
                onPickMany?.(items.filter((r) => selected.has(r.id)));
                onClose();
              }}
            >
              {t("file.mindmap.rpick.import", { count: selected.size })}
            </button>
          </div>
        ) : null}
      </div>
    </div>
  );
}
