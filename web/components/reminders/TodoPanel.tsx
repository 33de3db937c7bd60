"use client";
// The to-do panel: the workspace's to-do groups (task lists of the desktop's store), each with its
// reminders, a label filter and the forms to add and release groups.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { labelColour, reminderKeys, type SuggestReminder, type SyncSummary } from "@/lib/reminders";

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
  /** Research on a new to-do whose title asks for it (offered when given). */
  onResearchReminder?(args: { reminderId: string; cleanTitle: string; directive: string }): void;
  /** Syncs the open note's checklist with its task list (offered when given). */
  onSyncNote?(): Promise<SyncSummary>;
  onClose?(): void;
}

export function TodoPanel(props: TodoPanelProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");
  const [filter, setFilter] = useState<ReadonlySet<string>>(new Set());
  const [sync, setSync] = useState<{ running: boolean; text?: string }>({ running: false });
  const runSync = () => {
    if (!props.onSyncNote || sync.running) return;
    setSync({ running: true });
    props.onSyncNote().then(
      (s) => setSync({ running: false, text: t("reminders.syncResult", { created: s.created, completed: s.completedInReminders, checked: s.checkedInNote }) }),
      (e: unknown) => setSync({ running: false, text: e instanceof Error ? e.message : String(e) }),
    );
  };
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
          {props.onSyncNote ? (
            <div className="orv-todo__sync">
              <button type="button" disabled={sync.running} onClick={runSync}>
                {t(sync.running ? "reminders.syncing" : "reminders.sync")}
              </button>
              {sync.text ? <span className="orv-todo__muted">{sync.text}</span> : null}
            </div>
          ) : null}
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
              onResearchReminder={props.onResearchReminder}
            />
          ))}
        </>
      )}
    </div>
  );
}
