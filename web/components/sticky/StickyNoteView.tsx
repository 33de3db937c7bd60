"use client";
// The sticky note window: a small card of the chosen reminders and own notes, with progress,
// icons, importance and a custom order, that folds down to a progress pill.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FormEvent, type MouseEvent } from "react";

import { closeStickyNote, setStickyNoteCollapsed } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { clampMenu, decodeSticky, expandedSize, itemKey, newCustomItem, progress, type StickyPayload } from "@/lib/sticky";
import type { PipTarget } from "@/lib/window";

import { StickyRow } from "./StickyRow";
import { IconPicker, ImportanceMenu, type MenuState } from "./StickyMenus";
import { useReorder } from "./useReorder";
import { useStickyItems } from "./useStickyItems";

import "./sticky.css";

const INPUT_MAX = 500;

function useFold(closePicker: () => void) {
  const [folded, setFolded] = useState(false);
  const size = useRef({ width: 420, height: 480 });
  const toggle = useCallback(() => {
    const next = !folded;
    if (next) size.current = expandedSize(window.innerWidth, window.innerHeight);
    closePicker();
    setFolded(next);
    setStickyNoteCollapsed(next, size.current.width, size.current.height).catch((error) => console.error("[sticky-note] resize failed", error));
  }, [folded, closePicker]);
  return { folded, toggle };
}

function AddForm({ onAdd }: { onAdd(text: string): void }) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() === "") return;
    onAdd(text);
    setText("");
  };
  return (
    <form className="orv-sticky-note__add" onSubmit={submit} data-orvane-drag-region="false">
      <input
        value={text}
        maxLength={INPUT_MAX}
        placeholder={t("todo.sticky.window.custom.placeholder")}
        aria-label={t("todo.sticky.window.custom.aria")}
        onChange={(e) => setText(e.target.value)}
      />
      <button type="submit" disabled={text.trim() === ""}>
        {t("todo.sticky.window.custom.add")}
      </button>
    </form>
  );
}

function StickyCard({ payload }: { payload: StickyPayload }) {
  const { t } = useI18n();
  const { shown, all, commit, update, addCustom } = useStickyItems(payload);
  const [picker, setPicker] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const closePicker = useCallback(() => setPicker(null), []);
  const closeMenu = useCallback(() => setMenu(null), []);
  const { folded, toggle } = useFold(closePicker);
  const { dragging, handleProps, rowProps, refocus } = useReorder(shown, commit);
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => refocus(list.current));
  const done = progress(all);
  const now = useMemo(() => new Date(), [shown]);

  const openMenu = (key: string, high: boolean) => (e: MouseEvent) => {
    e.preventDefault();
    const at = clampMenu(e.clientX, e.clientY, window.innerWidth, window.innerHeight);
    setMenu({ key, high, ...at });
  };
  const close = () => void closeStickyNote().catch((error) => console.error("[sticky-note] close failed", error));

  return (
    <div className={folded ? "orv-sticky-note orv-sticky-note--collapsed" : "orv-sticky-note"}>
      <header className="orv-sticky-note__head" data-orvane-drag-region="deep">
        <span className="orv-sticky-note__note-icon" aria-hidden="true">
          ◧
        </span>
        <span className="orv-sticky-note__title">{payload.title}</span>
        {folded ? (
          <button
            type="button"
            className="orv-sticky-note__pill"
            data-orvane-drag-region="false"
            aria-label={t("todo.sticky.progress.aria", { completed: done.completed, total: done.total })}
            title={t("todo.sticky.expand")}
            onClick={toggle}
          >
            {t("todo.sticky.progress", { completed: done.completed, total: done.total })}
          </button>
        ) : (
          <span className="orv-sticky-note__count">{t("todo.sticky.count", { count: shown.length })}</span>
        )}
        <button
          type="button"
          className="orv-sticky-note__fold"
          data-orvane-drag-region="false"
          aria-expanded={!folded}
          aria-label={folded ? t("todo.sticky.expand") : t("todo.sticky.collapse")}
          title={folded ? t("todo.sticky.expand") : t("todo.sticky.collapse")}
          onClick={toggle}
        >
          {folded ? "▾" : "▴"}
        </button>
        <button type="button" className="orv-sticky-note__close" data-orvane-drag-region="false" aria-label={t("common.close")} title={t("common.close")} onClick={close}>
          ×
        </button>
      </header>
      {!folded && (
        <>
          <ul className="orv-sticky-note__list" ref={list}>
            {shown.map((item) => {
              const key = itemKey(item);
              return (
                <StickyRow
                  key={key}
                  item={item}
                  dragging={dragging === key}
                  handle={handleProps(item)}
                  drop={rowProps(item)}
                  onIcon={() => setPicker(picker === key ? null : key)}
                  onMenu={openMenu(key, item.priority === "high")}
                  now={now}
                />
              );
            })}
          </ul>
          {picker && (
            <IconPicker
              onClose={closePicker}
              onPick={(icon) => {
                update(picker, { icon });
                setPicker(null);
              }}
            />
          )}
          <AddForm
            onAdd={(text) => {
              const item = newCustomItem(text);
              if (item) addCustom(item);
            }}
          />
        </>
      )}
      {menu && (
        <ImportanceMenu
          menu={menu}
          onClose={closeMenu}
          onChoose={(high) => {
            update(menu.key, { priority: high ? "high" : undefined });
            setMenu(null);
          }}
        />
      )}
    </div>
  );
}

/** The sticky note of a target whose path carries a payload (nothing for any other). */
export function StickyNoteView({ target }: { target: PipTarget }) {
  const payload = useMemo(() => decodeSticky(target.relPath), [target.relPath]);
  useEffect(() => {
    document.documentElement.classList.add("orv-sticky-note-mode");
    document.body.classList.add("orv-sticky-note-mode");
  }, []);
  return payload ? <StickyCard payload={payload} /> : null;
}
