// The board: "To do", "In progress" and "Done", each task in the column of the status it shows.
import { useEffect, useState } from "react";

import { type ActivityEntry, type AgentTask, type HubRunLog, TASK_STATUSES, type TaskStatus, type Workflow, useTaskRunner } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { useHubState } from "../hubState";
import { shownStatus } from "../tasks";
import { TaskCard } from "./TaskCard";

export interface TaskListProps {
  root: string;
  isDesktop: boolean;
  tasks: readonly AgentTask[];
  workflows: ReadonlyMap<string, Workflow>;
  activities: ReadonlyMap<string, ActivityEntry[]>;
  runLogs: ReadonlyMap<string, HubRunLog>;
}

const NONE: ActivityEntry[] = [];

/** Cards drawn at first in a column, and how many more each time its end scrolls into view. */
export const FIRST_CARDS = 16;
export const MORE_CARDS = 48;

/** How many cards of a column are drawn: more as its end comes into view, and always up to a revealed one. */
function useDrawn(total: number, revealAt: number): [number, (el: HTMLElement | null) => void] {
  const [limit, setLimit] = useState(FIRST_CARDS);
  const [end, setEnd] = useState<HTMLElement | null>(null);
  const needed = revealAt >= 0 ? Math.max(limit, revealAt + 1) : limit;
  useEffect(() => {
    if (!end || typeof IntersectionObserver === "undefined") return;
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setLimit((n) => n + MORE_CARDS);
    });
    seen.observe(end);
    return () => seen.disconnect();
  }, [end]);
  // without an observer (no layout to scroll) every card is drawn
  return [typeof IntersectionObserver === "undefined" ? total : Math.min(total, needed), setEnd];
}

function Column({ status, column, list }: { status: TaskStatus; column: readonly AgentTask[]; list: TaskListProps }) {
  const { t } = useI18n();
  const { reveal } = useHubState();
  const revealAt = reveal?.kind === "task" ? column.findIndex((task) => task.id === reveal.id) : -1;
  const [drawn, setEnd] = useDrawn(column.length, revealAt);
  const { root, isDesktop, workflows, activities, runLogs } = list;
  return (
    <section className="orv-hub__column" data-column={status} aria-label={t(`agentscreen.task.status.${status}`)}>
      <h3 className="orv-hub__grouphead">
        {t(`agentscreen.task.status.${status}`)} <span className="orv-hub__count">{column.length}</span>
      </h3>
      {column.slice(0, drawn).map((task) => (
        <TaskCard
          key={task.id}
          root={root}
          isDesktop={isDesktop}
          task={task}
          workflow={task.workflowId ? workflows.get(task.workflowId) : undefined}
          activities={activities.get(task.id) ?? NONE}
          runLog={runLogs.get(task.id)}
          reveal={reveal?.kind === "task" && reveal.id === task.id ? reveal.n : null}
        />
      ))}
      {drawn < column.length && <div ref={setEnd} className="orv-hub__more" aria-hidden="true" />}
    </section>
  );
}

export function TaskBoard(list: TaskListProps) {
  const { running } = useTaskRunner();
  return (
    <div className="orv-hub__board">
      {TASK_STATUSES.map((status) => (
        <Column key={status} status={status} column={list.tasks.filter((task) => shownStatus(task, running) === status)} list={list} />
      ))}
    </div>
  );
}
