"use client";
// The activity tab: the hub's activity log, newest first, filtered by agent (each with its entry
// count), with each entry's link and its delete.
import { useMemo, useState } from "react";

import { ACTIVITY_LABELS, isWebAddress, removeActivity, useActivities, type ActivityEntry } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { stampOf } from "./format";

export interface ActivityTabProps {
  root: string;
  onOpenLink: (href: string) => void;
}

const ALL = "";

/** The agents of the log with their entry counts, in order of first appearance. */
export function agentCounts(entries: readonly ActivityEntry[]): Array<{ id: string; name: string; count: number }> {
  const out = new Map<string, { id: string; name: string; count: number }>();
  for (const e of entries) {
    const key = e.agentId || e.agentName;
    const row = out.get(key) ?? out.set(key, { id: key, name: e.agentName || e.agentId, count: 0 }).get(key)!;
    row.count += 1;
  }
  return [...out.values()];
}

export function ActivityTab({ root, onOpenLink }: ActivityTabProps) {
  const { t } = useI18n();
  const entries = useActivities(root);
  const [agent, setAgent] = useState(ALL);
  const agents = useMemo(() => agentCounts(entries), [entries]);
  const shown = agent === ALL ? entries : entries.filter((e) => (e.agentId || e.agentName) === agent);
  if (entries.length === 0) return <p className="orv-inbox__empty">{t("inbox.activity.empty")}</p>;
  return (
    <div className="orv-inbox__activity">
      <select className="orv-inbox__filter" aria-label={t("inbox.activity.filterAria")} value={agent} onChange={(e) => setAgent(e.target.value)}>
        <option value={ALL}>
          {t("activitylog.filter.all")} ({entries.length})
        </option>
        {agents.map((a) => (
          <option key={a.id} value={a.id}>
            {a.name} ({a.count})
          </option>
        ))}
      </select>
      {shown.length === 0 ? (
        <p className="orv-inbox__empty">{t("inbox.activity.emptyFiltered")}</p>
      ) : (
        <ul className="orv-inbox__entries">
          {shown.map((e) => (
            <li key={e.id} data-testid="inbox-activity" data-id={e.id}>
              <div className="orv-inbox__entry-head">
                <span className="orv-inbox__kind">{ACTIVITY_LABELS[e.kind]}</span>
                <span className="orv-inbox__agent">{e.agentName}</span>
                <time dateTime={e.at}>{stampOf(e.at)}</time>
              </div>
              <div className="orv-inbox__entry-title">{e.title}</div>
              {e.detail && <div className="orv-inbox__detail">{e.detail}</div>}
              <div className="orv-inbox__actions">
                {e.href && (
                  <button type="button" className="orv-inbox__link" onClick={() => onOpenLink(e.href!)}>
                    {e.hrefLabel || t(isWebAddress(e.href) ? "activitylog.open.url" : "activitylog.open.doc")}
                  </button>
                )}
                <button type="button" onClick={() => removeActivity(root, e.id)}>
                  {t("common.delete")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
