// The board: "To do", "In progress" and "Done", each task in the column of the status it shows.
import { type ActivityEntry, type AgentTask, type HubRunLog, TASK_STATUSES, type Workflow, useTaskRunner } from "@/lib/agents";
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

export function TaskBoard({ root, isDesktop, tasks, workflows, activities, runLogs }: TaskListProps) {
  const { t } = useI18n();
  const { running } = useTaskRunner();
  const { reveal } = useHubState();
  return (
    <div className="orv-hub__board">
      {TASK_STATUSES.map((status) => {
        const column = tasks.filter((task) => shownStatus(task, running) === status);
        return (
          <section key={status} className="orv-hub__column" data-column={status} aria-label={t(`agentscreen.task.status.${status}`)}>
            <h3 className="orv-hub__grouphead">
              {t(`agentscreen.task.status.${status}`)} <span className="orv-hub__count">{column.length}</span>
            </h3>
            {column.map((task) => (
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
          </section>
        );
      })}
    </div>
  );
}
