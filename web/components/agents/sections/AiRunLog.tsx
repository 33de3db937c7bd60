// "AI activity log": the device's AI runs with filters by group and status and a search; each run
// with its kind, status, trigger, engine, duration, count, error, result and, for a task run, its
// run log.
import { useState } from "react";

import { type AiRun, RUN_GROUPS, RUN_KINDS, RUN_STATUSES, type RunGroup, type RunStatus, runCountLabel, runResultTarget, useAiRuns } from "@/lib/agents";
import { openOutsideLink } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { openDocument } from "@/lib/workspace";

import { closeHub, revealItem, showSection, viewRunLog } from "../hubState";
import { RunLogManage } from "./RunLogManage";
import { durationText } from "./runLogText";

const PAGE = 100;

/** A run of the chosen group and status whose title, detail or kind label holds the search text. */
export function matchesRun(run: AiRun, group: RunGroup | "", status: RunStatus | "", query: string, kindLabel = ""): boolean {
  if (group && RUN_KINDS[run.kind].group !== group) return false;
  if (status && run.status !== status) return false;
  const q = query.trim().toLowerCase();
  return !q || `${run.title} ${run.detail ?? ""} ${RUN_KINDS[run.kind].label} ${kindLabel}`.toLowerCase().includes(q);
}

function ResultButton({ root, run }: { root: string; run: AiRun }) {
  const { t } = useI18n();
  const [content, setContent] = useState(false);
  const target = runResultTarget(run);
  if (!target) return null;
  const label = t(`activitylog.open.${target.type === "view" ? target.view : target.type}`);
  const open = () => {
    if (target.type === "doc") {
      closeHub();
      openDocument({ root, relPath: target.path });
    } else if (target.type === "url") void openOutsideLink(target.url);
    else if (target.type === "goal") revealItem("goal", target.goalId);
    else if (target.type === "content") setContent(!content);
    else if (target.view === "inbox") showSection("advising");
    else if (target.view === "team") showSection("org");
  };
  return (
    <>
      <button type="button" className="orv-hub__link" onClick={open}>
        {label}
      </button>
      {content && target.type === "content" && <pre className="orv-hub__diagram">{target.content}</pre>}
    </>
  );
}

function RunItem({ root, run }: { root: string; run: AiRun }) {
  const { t } = useI18n();
  const count = runCountLabel(run);
  return (
    <li className="orv-hub__run" data-run={run.id} data-status={run.status}>
      <div className="orv-hub__row">
        <span className="orv-hub__chip" title={RUN_KINDS[run.kind].help}>
          {t(`activitylog.kind.${run.kind}`)}
        </span>
        <strong>{run.title}</strong>
        <span className={`orv-hub__chip orv-hub__chip--${run.status}`}>{t(`activitylog.result.${run.status}`)}</span>
        {run.trigger && <span className="orv-hub__muted">{t(`activitylog.trigger.${run.trigger}`)}</span>}
        {run.engine && <span className="orv-hub__muted">{t(`activitylog.engine.${run.engine}`)}</span>}
        {run.durationMs != null && <span className="orv-hub__muted">{durationText(run.durationMs, t)}</span>}
        {count && <span className="orv-hub__muted">{count}</span>}
        <span className="orv-hub__muted">{new Date(run.at).toLocaleString()}</span>
      </div>
      {run.detail && <p className="orv-hub__card-detail">{run.detail}</p>}
      {run.error && <p className="orv-hub__error">{run.error}</p>}
      <div className="orv-hub__row">
        <ResultButton root={root} run={run} />
        {run.kind === "task-run" && run.taskId && (
          <button type="button" className="orv-hub__link" onClick={() => viewRunLog(run.taskId!)}>
            {t("activitylog.viewTaskLog")}
          </button>
        )}
      </div>
    </li>
  );
}

export function AiRunLog({ root }: { root: string }) {
  const { t } = useI18n();
  const { runs, sizeBytes } = useAiRuns(root);
  const [group, setGroup] = useState<RunGroup | "">("");
  const [status, setStatus] = useState<RunStatus | "">("");
  const [query, setQuery] = useState("");
  const [shown, setShown] = useState(PAGE);
  const matching = runs.filter((r) => matchesRun(r, group, status, query, t(`activitylog.kind.${r.kind}`)));
  return (
    <section className="orv-hub__block" aria-label={t("activitylog.title")}>
      <header className="orv-hub__head">
        <h3 className="orv-hub__title">
          {t("activitylog.title")} <span className="orv-hub__count">{t("activitylog.count", { count: runs.length })}</span>
        </h3>
      </header>
      <RunLogManage root={root} count={runs.length} sizeBytes={sizeBytes} />
      <div className="orv-hub__filters">
        <select aria-label={t("activitylog.filter.group")} value={group} onChange={(e) => setGroup(e.target.value as RunGroup | "")}>
          <option value="">{t("activitylog.filter.all")}</option>
          {RUN_GROUPS.map((g) => (
            <option key={g} value={g}>
              {t(`activitylog.group.${g}`)}
            </option>
          ))}
        </select>
        <select aria-label={t("activitylog.filter.status")} value={status} onChange={(e) => setStatus(e.target.value as RunStatus | "")}>
          <option value="">{t("activitylog.filter.all")}</option>
          {RUN_STATUSES.map((s) => (
            <option key={s} value={s}>
              {t(`activitylog.result.${s}`)}
            </option>
          ))}
        </select>
        <input type="search" aria-label={t("activitylog.search.placeholder")} placeholder={t("activitylog.search.placeholder")} value={query} onChange={(e) => setQuery(e.target.value)} />
      </div>
      {matching.length === 0 ? (
        <p className="orv-hub__empty">{t(runs.length === 0 ? "activitylog.empty.all" : "activitylog.empty.filtered")}</p>
      ) : (
        <ul className="orv-hub__list">
          {matching.slice(0, shown).map((run) => (
            <RunItem key={run.id} root={root} run={run} />
          ))}
        </ul>
      )}
      {matching.length > shown && (
        <button type="button" className="orv-hub__link" onClick={() => setShown(shown + PAGE)}>
          {t("activitylog.showMore", { n: Math.min(PAGE, matching.length - shown) })}
        </button>
      )}
    </section>
  );
}
