"use client";
// One to-do group (a task list): its head, and while expanded its add form and reminders.
import { useMemo, useState } from "react";

import { useI18n } from "@/lib/i18n";
import {
  researchDirective,
  useCreateReminder,
  useDeleteReminder,
  useMoveReminder,
  useReminderList,
  useSetCompleted,
  useUpdateReminder,
  type Reminder,
  type SuggestReminder,
} from "@/lib/reminders";

import { TodoRow, type TodoRowActions } from "./TodoRow";

export interface TodoGroupProps {
  name: string;
  groups: string[];
  initiallyExpanded: boolean;
  fetching: boolean;
  /** The active label filter (empty: none). */
  filter: ReadonlySet<string>;
  labelsOf(id: string): string[];
  onSetLabels(id: string, labels: string[]): void;
  allLabels: string[];
  onRelease?(): void;
  suggest?: SuggestReminder;
  /** Given when research from new to-dos is offered: called with a created to-do's directive. */
  onResearchReminder?(args: { reminderId: string; cleanTitle: string; directive: string }): void;
}

export function TodoGroup(props: TodoGroupProps) {
  const { t } = useI18n();
  const { name, filter, labelsOf } = props;
  const [expanded, setExpanded] = useState(props.initiallyExpanded);
  const [confirming, setConfirming] = useState(false);
  const [doneOpen, setDoneOpen] = useState(false);
  const [text, setText] = useState("");
  const query = useReminderList(name, expanded && props.fetching);
  const create = useCreateReminder();
  // the rows' changes go through one mutation of each kind here, not four per row
  const setCompleted = useSetCompleted().mutate;
  const update = useUpdateReminder().mutate;
  const remove = useDeleteReminder().mutate;
  const move = useMoveReminder().mutate;
  const actions = useMemo<TodoRowActions>(
    () => ({ setCompleted: (a) => setCompleted(a), update: (a) => update(a), remove: (id) => remove(id), move: (a) => move(a) }),
    [setCompleted, update, remove, move],
  );
  const shown = (query.data ?? []).filter((r) => filter.size === 0 || labelsOf(r.id).some((l) => filter.has(l)));
  const open = shown.filter((r) => !r.completed);
  const done = shown.filter((r) => r.completed);
  const others = props.groups.filter((g) => g !== name);
  const row = (r: Reminder) => (
    <TodoRow key={r.id} reminder={r} actions={actions} otherGroups={others} labels={labelsOf(r.id)} allLabels={props.allLabels} onSetLabels={(l) => props.onSetLabels(r.id, l)} />
  );
  const add = () => {
    const title = text.trim();
    if (!title || create.isPending) return;
    const research = props.onResearchReminder ? researchDirective(title) : null;
    create.mutate(
      { listName: name, title: research?.cleanTitle ?? title, suggest: props.suggest },
      {
        onSuccess: (reminderId) => {
          setText("");
          if (research) props.onResearchReminder?.({ reminderId, ...research });
        },
      },
    );
  };

  return (
    <section className="orv-todo__group" data-group={name}>
      <div className="orv-todo__groupHead">
        <button type="button" className="orv-todo__groupToggle" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
          <span aria-hidden="true">{expanded ? "▾" : "▸"}</span> <span className="orv-todo__groupName">{name}</span>{" "}
          <span className="orv-todo__count">{query.data ? open.length : ""}</span>
        </button>
        {props.onRelease && !confirming ? (
          <button type="button" className="orv-todo__btn" aria-label={t("todo.group.release.aria")} title={t("todo.group.release.fromWorkspace")} onClick={() => setConfirming(true)}>
            ✕
          </button>
        ) : null}
        {props.onRelease && confirming ? (
          <span className="orv-todo__confirm">
            {t("todo.group.releaseQ")}{" "}
            <button type="button" aria-label={t("todo.group.release.confirmAria")} title={t("todo.group.release.tooltip")} onClick={props.onRelease}>
              ✓
            </button>{" "}
            <button type="button" onClick={() => setConfirming(false)}>
              {t("common.cancel")}
            </button>
          </span>
        ) : null}
      </div>
      {expanded ? (
        <div className="orv-todo__groupBody">
          <form
            className="orv-todo__add"
            onSubmit={(e) => {
              e.preventDefault();
              add();
            }}
          >
            <input
              type="text"
              value={text}
              onChange={(e) => setText(e.target.value)}
              placeholder={t("todo.add.placeholder", { list: name })}
              aria-label={t("todo.add.aria", { list: name })}
            />
            <button type="submit" disabled={!text.trim() || create.isPending}>
              {t("todo.add.tooltip")}
            </button>
          </form>
          {create.isPending && props.suggest ? <div className="orv-todo__muted">{t("todo.add.hint")}</div> : null}
          {create.error ? <div className="orv-todo__error">{create.error.message}</div> : null}
          {query.error ? (
            <div className="orv-todo__error">{query.error.message || t("todo.load.error")}</div>
          ) : query.isLoading ? (
            <div className="orv-todo__muted">{t("todo.loading")}</div>
          ) : query.data && query.data.length === 0 ? (
            <div className="orv-todo__muted">{t("todo.empty.group")}</div>
          ) : query.data ? (
            <>
              {open.length ? <ul className="orv-todo__list">{open.map(row)}</ul> : <div className="orv-todo__muted">{t("todo.empty.open")}</div>}
              {done.length ? (
                <>
                  <button type="button" className="orv-todo__doneHead" aria-expanded={doneOpen} onClick={() => setDoneOpen(!doneOpen)}>
                    {t("todo.done.head", { count: done.length })}
                  </button>
                  {doneOpen ? <ul className="orv-todo__list">{done.map(row)}</ul> : null}
                </>
              ) : null}
            </>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
