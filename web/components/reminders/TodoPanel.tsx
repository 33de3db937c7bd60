"use client";
// The to-do panel: the workspace's to-do groups (task lists of the desktop's store), each with its
// reminders, a label filter and the forms to add and release groups.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { labelColour, reminderKeys, type SuggestReminder } from "@/lib/reminders";

import { TodoGroup } from "./TodoGroup";
import "./reminders.css";

export interface TodoPanelProps {
  groups: string[];
  isDesktop: boolean;
  open: boolean;
  onAddGroup(name: string): void;
  onRemoveGroup(name: string): void;
  labelsOf(id: string): string[];
  onSetLabels(id: string, labels: string[]): void;
  allLabels: string[];
  suggest?: SuggestReminder;
  onClose?(): void;
}

export function TodoPanel(props: TodoPanelProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");
  const [filter, setFilter] = useState<ReadonlySet<string>>(new Set());
  const toggle = (l: string) => {
    const next = new Set(filter);
    if (!next.delete(l)) next.add(l);
    setFilter(next);
  };

  return (
    <div className="orv-todo">
      <div className="orv-todo__head">
        <span className="orv-todo__headTitle" title={t("todo.head.tooltip")}>
          ☑ {t("todo.head.title")}
        </span>
        <button type="button" disabled={!props.isDesktop} onClick={() => setAdding(!adding)}>
          {t("todo.group.add")}
        </button>
        <button type="button" disabled={!props.isDesktop} onClick={() => void queryClient.invalidateQueries({ queryKey: reminderKeys.all })}>
          {t("todo.refresh")}
        </button>
        {props.onClose ? (
          <button type="button" aria-label={t("common.close")} title={t("common.close")} onClick={props.onClose}>
            ✕
          </button>
        ) : null}
      </div>
      {!props.isDesktop ? (
        <div className="orv-todo__muted">{t("todo.desktopOnly")}</div>
      ) : (
        <>
          {adding ? (
            <form
              className="orv-todo__add"
              onSubmit={(e) => {
                e.preventDefault();
                const n = name.trim();
                if (!n) return;
                props.onAddGroup(n);
                setName("");
                setAdding(false);
              }}
            >
              <input
                type="text"
                autoFocus
                value={name}
                onChange={(e) => setName(e.target.value)}
                placeholder={t("todo.group.name.placeholder")}
                aria-label={t("todo.group.name.aria")}
              />
            </form>
          ) : null}
          {props.allLabels.length ? (
            <div className="orv-todo__filter" role="group" aria-label={t("todo.filter.aria")}>
              {props.allLabels.map((l) => (
                <button key={l} type="button" aria-pressed={filter.has(l)} className="orv-todo__label" style={filter.has(l) ? labelColour(l) : undefined} onClick={() => toggle(l)}>
                  {l}
                </button>
              ))}
              {filter.size ? (
                <button type="button" onClick={() => setFilter(new Set())}>
                  {t("todo.filter.clear")}
                </button>
              ) : null}
            </div>
          ) : null}
          {props.groups.map((g, i) => (
            <TodoGroup
              key={g}
              name={g}
              groups={props.groups}
              initiallyExpanded={i === 0}
              fetching={props.open}
              filter={filter}
              labelsOf={props.labelsOf}
              onSetLabels={props.onSetLabels}
              allLabels={props.allLabels}
              onRelease={props.groups.length > 1 ? () => props.onRemoveGroup(g) : undefined}
              suggest={props.suggest}
            />
          ))}
        </>
      )}
    </div>
  );
}
