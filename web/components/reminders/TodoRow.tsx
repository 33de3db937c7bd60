"use client";
// One to-do row: check, priority marks, the title editor, the due date, move, labels, note, delete.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import {
  dueFromPicker,
  labelColour,
  localDay,
  noteEdit,
  normalizeLabel,
  priorityName,
  titleEdit,
  type Reminder,
  type ReminderChanges,
  useReminderReview,
  useReminderRun,
} from "@/lib/reminders";

import { DuePicker } from "./DuePicker";

const MARKS = { low: "!", medium: "!!", high: "!!!" } as const;
// made once: a formatter per row would cost more than the row
const DUE_DAY = new Intl.DateTimeFormat("ko-KR", { month: "numeric", day: "numeric" });

/** What a row changes in the store; one set per group, shared by its rows. */
export interface TodoRowActions {
  setCompleted(a: { id: string; completed: boolean }): void;
  update(a: { id: string; changes: ReminderChanges }): void;
  remove(id: string): void;
  move(a: { id: string; listName: string }): void;
}

export interface TodoRowProps {
  reminder: Reminder;
  actions: TodoRowActions;
  otherGroups: string[];
  labels: string[];
  allLabels: string[];
  onSetLabels(labels: string[]): void;
}

export function TodoRow({ reminder: r, actions, otherGroups, labels, allLabels, onSetLabels }: TodoRowProps) {
  const { t } = useI18n();
  const [editing, setEditing] = useState<"title" | "note" | "due" | "labels" | "move" | null>(null);
  const prio = priorityName(r.priority);
  const review = useReminderReview();
  const run = useReminderRun();
  const send = (changes: { title?: string; dueIso?: string; notes?: string }) => actions.update({ id: r.id, changes });
  const close = () => setEditing(null);

  return (
    <li className={r.completed ? "orv-todo__item orv-todo__item--done" : "orv-todo__item"} title={editing ? undefined : r.notes}>
      <div className="orv-todo__row">
        <button
          type="button"
          className="orv-todo__check"
          aria-label={t(r.completed ? "todo.check.markIncomplete" : "todo.check.markComplete")}
          onClick={() => actions.setCompleted({ id: r.id, completed: !r.completed })}
        >
          {r.completed ? "☑" : "☐"}
        </button>
        {prio ? (
          <span
            className={`orv-todo__prio orv-todo__prio--${prio}`}
            title={t("todo.priority.tooltip", { label: t(`todo.priority.${prio}`) })}
            aria-label={t("todo.priority.aria", { label: t(`todo.priority.${prio}`) })}
          >
            {MARKS[prio]}
          </span>
        ) : null}
        {editing === "title" ? (
          <OnceEditor
            className="orv-todo__titleInput"
            aria={t("todo.title.aria")}
            initial={r.title}
            onCommit={(text) => {
              close();
              const title = titleEdit(text, r.title);
              if (title !== undefined) send({ title });
            }}
            onCancel={close}
          />
        ) : (
          <span className="orv-todo__title" title={t("todo.title.editHint")} onDoubleClick={() => setEditing("title")}>
            {r.title || t("todo.title.empty")}
          </span>
        )}
        {editing === "due" ? (
          <DuePicker
            value={localDay(r.dueIso)}
            onCancel={close}
            onPick={(day) => {
              close();
              const dueIso = dueFromPicker(day, r.dueIso);
              if (dueIso !== undefined) send({ dueIso });
            }}
          />
        ) : r.dueIso ? (
          <button type="button" className="orv-todo__due" title={t("todo.due.editHint")} onClick={() => setEditing("due")}>
            {DUE_DAY.format(new Date(r.dueIso))}
          </button>
        ) : (
          <button type="button" className="orv-todo__btn" aria-label={t("todo.due.add")} title={t("todo.due.add")} onClick={() => setEditing("due")}>
            📅
          </button>
        )}
        {otherGroups.length > 0 ? (
          <button
            type="button"
            className="orv-todo__btn"
            aria-label={t("todo.move.tooltip")}
            title={t("todo.move.tooltip")}
            onClick={() => setEditing(editing === "move" ? null : "move")}
          >
            ⇄
          </button>
        ) : null}
        <button
          type="button"
          className={labels.length ? "orv-todo__btn orv-todo__btn--on" : "orv-todo__btn"}
          aria-label={t("todo.label.edit")}
          title={t("todo.label.tooltip")}
          onClick={() => setEditing(editing === "labels" ? null : "labels")}
        >
          #
        </button>
        <button
          type="button"
          className={r.notes ? "orv-todo__btn orv-todo__btn--on" : "orv-todo__btn"}
          aria-label={r.notes ? t("todo.note.editAria") : t("todo.note.add")}
          title={t(r.notes ? "todo.note.view" : "todo.note.add")}
          onClick={() => setEditing(editing === "note" ? null : "note")}
        >
          ✎
        </button>
        {run && !r.completed ? (
          <button type="button" className="orv-todo__btn" data-act="run" aria-label={t("todo.run")} title={t("todo.run")} onClick={() => run(r)}>
            ▶
          </button>
        ) : null}
        {review ? (
          <button
            type="button"
            className="orv-todo__btn"
            data-act="review"
            aria-label={t("todo.review")}
            title={t("todo.review")}
            onClick={() => review(r)}
          >
            ✦
          </button>
        ) : null}
        <button
          type="button"
          className="orv-todo__btn"
          aria-label={t("common.delete")}
          title={t("common.delete")}
          onClick={() => actions.remove(r.id)}
        >
          ✕
        </button>
      </div>
      {editing === "move" ? (
        <div className="orv-todo__menu" role="menu">
          {otherGroups.map((g) => (
            <button key={g} type="button" role="menuitem" onClick={() => (close(), actions.move({ id: r.id, listName: g }))}>
              {g}
            </button>
          ))}
        </div>
      ) : null}
      {labels.length ? (
        <div className="orv-todo__labels">
          {labels.map((l) => (
            <span key={l} className="orv-todo__label" style={labelColour(l)}>
              {l}
            </span>
          ))}
        </div>
      ) : null}
      {editing === "labels" ? <LabelPopover labels={labels} allLabels={allLabels} onSet={onSetLabels} onClose={close} /> : null}
      {editing === "note" ? (
        <OnceEditor
          multiline
          className="orv-todo__note"
          aria={t("todo.note.aria")}
          placeholder={t("todo.note.placeholder")}
          initial={r.notes ?? ""}
          onCommit={(text) => {
            close();
            const notes = noteEdit(text, r.notes);
            if (notes !== undefined) send({ notes });
          }}
          onCancel={close}
        />
      ) : null}
    </li>
  );
}

interface OnceEditorProps {
  initial: string;
  aria: string;
  className: string;
  placeholder?: string;
  multiline?: boolean;
  onCommit(text: string): void;
  onCancel(): void;
}

/** A field that commits (Enter, Ctrl+Enter when multi-line, or leaving) or cancels (Escape) once. */
function OnceEditor({ initial, aria, className, placeholder, multiline, onCommit, onCancel }: OnceEditorProps) {
  const [done] = useState({ v: false });
  const finish = (commit: boolean, text: string) => {
    if (done.v) return;
    done.v = true;
    if (commit) onCommit(text);
    else onCancel();
  };
  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    if (e.key === "Escape") finish(false, "");
    else if (e.key === "Enter" && (!multiline || e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      finish(true, e.currentTarget.value);
    }
  };
  const common = {
    autoFocus: true,
    className,
    "aria-label": aria,
    placeholder,
    defaultValue: initial,
    onKeyDown,
    onBlur: (e: React.FocusEvent<HTMLInputElement | HTMLTextAreaElement>) => finish(true, e.currentTarget.value),
  };
  return multiline ? <textarea rows={3} {...common} /> : <input type="text" onFocus={(e) => e.currentTarget.select()} {...common} />;
}

function LabelPopover({ labels, allLabels, onSet, onClose }: { labels: string[]; allLabels: string[]; onSet(l: string[]): void; onClose(): void }) {
  const { t } = useI18n();
  const add = (raw: string) => {
    const l = normalizeLabel(raw);
    if (l && !labels.includes(l)) onSet([...labels, l]);
  };
  return (
    <div className="orv-todo__popover" role="dialog" aria-label={t("todo.label.edit")}>
      {labels.length ? (
        labels.map((l) => (
          <span key={l} className="orv-todo__label" style={labelColour(l)}>
            {l}
            <button
              type="button"
              aria-label={t("todo.label.removeNamed", { label: l })}
              title={t("todo.label.remove")}
              onClick={() => onSet(labels.filter((x) => x !== l))}
            >
              ×
            </button>
          </span>
        ))
      ) : (
        <span className="orv-todo__muted">{t("todo.label.none")}</span>
      )}
      <input
        type="text"
        autoFocus
        aria-label={t("todo.label.add.aria")}
        placeholder={t("todo.label.add.placeholder")}
        onKeyDown={(e) => {
          if (e.key === "Escape") onClose();
          else if (e.key === "Enter") {
            add(e.currentTarget.value);
            e.currentTarget.value = "";
          }
        }}
      />
      <div>
        {allLabels
          .filter((l) => !labels.includes(l))
          .map((l) => (
            <button key={l} type="button" className="orv-todo__label" style={labelColour(l)} onClick={() => add(l)}>
              {l}
            </button>
          ))}
      </div>
    </div>
  );
}
