"use client";
// The sticky note's composer in the main window: the chosen reminders, the own notes and the
// open reminders to pick from; "View as Sticky Note" opens the note in its own window.
import { useEffect, useRef, useState, type FormEvent } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { buildPayload, encodeSticky, groupReminders } from "@/lib/sticky";
import { openPip } from "@/lib/window";
import type { BodyPanelProps } from "@/lib/workspace";

import { composer, composerPlace, useComposer } from "./composer";
import { useComposerNote } from "./useComposerNote";

import "./sticky.css";

const INPUT_MAX = 500;

function monthDay(dueIso: string | undefined, lang: string): string {
  const at = dueIso ? Date.parse(dueIso) : NaN;
  return Number.isFinite(at) ? new Date(at).toLocaleDateString(lang, { month: "numeric", day: "numeric" }) : "";
}

function Composer({ root, isDesktop, place }: BodyPanelProps & { place: { left: number; bottom: number } }) {
  const { t, lang } = useI18n();
  const box = useRef<HTMLDivElement>(null);
  const { note, ops, reminders, state } = useComposerNote(isDesktop);
  const [text, setText] = useState("");
  useEscapeClose(() => composer.close());
  useEffect(() => {
    box.current?.focus();
    const onDown = (e: PointerEvent) => {
      const target = e.target as HTMLElement | null;
      if (box.current?.contains(target) || target?.closest('[data-rail="sticky-note"]')) return;
      composer.close();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, []);
  const selected = note.reminders.length + note.customItems.filter((c) => c.selected).length;
  const chosen = new Set(note.reminders.map((r) => r.id));
  const add = (e: FormEvent) => {
    e.preventDefault();
    ops.addCustom(text);
    setText("");
  };
  const view = () => {
    openPip(root, encodeSticky(buildPayload(t("todo.sticky.window.title"), note)));
    composer.close();
  };
  return (
    <div ref={box} className="orv-sticky-composer" role="dialog" aria-label={t("todo.sticky.title")} tabIndex={-1} style={{ left: place.left, bottom: place.bottom }}>
      <h2 className="orv-sticky-composer__title">{t("todo.sticky.title")}</h2>
      <p className="orv-sticky-composer__hint">{t("todo.sticky.hint")}</p>
      <section>
        <h3>{t("todo.sticky.reminders", { count: note.reminders.length })}</h3>
        <ul>
          {note.reminders.map((r) => (
            <li key={r.id} className="orv-sticky-composer__row">
              <span className="orv-sticky-composer__group">{r.group || t("todo.sticky.ungrouped")}</span>
              <span className="orv-sticky-composer__text">{r.text}</span>
              <button type="button" aria-label={t("todo.sticky.reminder.removeNamed", { title: r.text })} onClick={() => ops.removeReminder(r.id)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      </section>
      <section>
        <h3>{t("todo.sticky.custom")}</h3>
        <form className="orv-sticky-composer__add" onSubmit={add}>
          <input value={text} maxLength={INPUT_MAX} placeholder={t("todo.sticky.custom.placeholder")} aria-label={t("todo.sticky.custom.aria")} onChange={(e) => setText(e.target.value)} />
          <button type="submit" disabled={text.trim() === ""}>
            {t("todo.sticky.custom.add")}
          </button>
        </form>
        <ul>
          {note.customItems.map((c) => (
            <li key={c.id} className="orv-sticky-composer__row">
              <input
                type="checkbox"
                checked={c.selected}
                aria-label={t(c.selected ? "todo.sticky.custom.unselectNamed" : "todo.sticky.custom.selectNamed", { title: c.text })}
                onChange={() => ops.toggleCustom(c.id)}
              />
              <span className="orv-sticky-composer__text">{c.text}</span>
              <button type="button" aria-label={t("todo.sticky.custom.removeNamed", { title: c.text })} onClick={() => ops.removeCustom(c.id)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      </section>
      <section>
        <h3>{t("todo.sticky.available")}</h3>
        {state === "desktopOnly" && <p className="orv-sticky-composer__hint">{t("todo.desktopOnly")}</p>}
        {state === "loading" && <p className="orv-sticky-composer__hint">{t("todo.loading")}</p>}
        {state === "error" && <p className="orv-sticky-composer__hint">{t("todo.load.error")}</p>}
        {state === "ready" && reminders.length === 0 && <p className="orv-sticky-composer__hint">{t("todo.sticky.empty")}</p>}
        {state === "ready" &&
          groupReminders(reminders).map((g) => (
            <div key={g.name} className="orv-sticky-composer__list">
              <h4>
                {g.name || t("todo.sticky.ungrouped")} <span>{g.items.length}</span>
              </h4>
              {g.items.map((r) => (
                <button key={r.id} type="button" className="orv-sticky-composer__pick" aria-pressed={chosen.has(r.id)} onClick={() => ops.toggleReminder(r)}>
                  <span>{r.title}</span>
                  <span className="orv-sticky-composer__due">{monthDay(r.dueIso, lang)}</span>
                </button>
              ))}
            </div>
          ))}
      </section>
      <footer className="orv-sticky-composer__foot">
        <span>{t("todo.sticky.selected", { count: selected })}</span>
        <button type="button" className="orv-sticky-composer__view" disabled={selected === 0} onClick={view}>
          {t("todo.sticky.view")}
        </button>
      </footer>
    </div>
  );
}

/** The composer while it is open (a frame service of the main window). */
export function StickyComposerHost(props: BodyPanelProps) {
  const anchor = useComposer();
  if (!anchor) return null;
  return <Composer {...props} place={composerPlace(anchor, window.innerHeight)} />;
}
