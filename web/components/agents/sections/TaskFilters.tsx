// The filters: tags (several), owner and, in the table, status; "Clear filter".
import { type AgentTask, TASK_STATUSES, type TaskStatus, taskTags } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { NO_FILTER, ownerOf, type TaskFilter } from "../tasks";

export function TaskFilters({ tasks, filter, withStatus, onChange }: { tasks: readonly AgentTask[]; filter: TaskFilter; withStatus: boolean; onChange(f: TaskFilter): void }) {
  const { t } = useI18n();
  const tags = taskTags(tasks);
  const owners = [...new Set(tasks.map(ownerOf).filter(Boolean))].sort();
  const active = filter.tags.length > 0 || filter.owner !== "" || (withStatus && filter.status !== "");
  const toggleTag = (tag: string) => onChange({ ...filter, tags: filter.tags.includes(tag) ? filter.tags.filter((x) => x !== tag) : [...filter.tags, tag] });
  return (
    <div className="orv-hub__filters">
      {tags.map((tag) => (
        <button key={tag} type="button" className={`orv-hub__tag${filter.tags.includes(tag) ? " orv-hub__tag--on" : ""}`} aria-pressed={filter.tags.includes(tag)} onClick={() => toggleTag(tag)}>
          #{tag}
        </button>
      ))}
      <select aria-label={t("agentscreen.task.filter.agent")} value={filter.owner} onChange={(e) => onChange({ ...filter, owner: e.target.value })}>
        <option value="">{t("agentscreen.task.filter.allAgents")}</option>
        {owners.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
      {withStatus && (
        <select aria-label={t("agentscreen.task.filter.status")} value={filter.status} onChange={(e) => onChange({ ...filter, status: e.target.value as TaskStatus | "" })}>
          <option value="">{t("agentscreen.task.filter.allStatuses")}</option>
          {TASK_STATUSES.map((s) => (
            <option key={s} value={s}>
              {t(`agentscreen.task.status.${s}`)}
            </option>
          ))}
        </select>
      )}
      {active && (
        <button type="button" className="orv-hub__link" onClick={() => onChange(NO_FILTER)}>
          {t("agentscreen.task.clearFilter")}
        </button>
      )}
    </div>
  );
}
