// "AI docs": the documents the hub's runs and agents wrote, newest first, each with its path, what
// produced it, when, and its goal.
import "../workflows/screens.css";
import { useMemo } from "react";

import { type ResultDocEntry, resultDocumentIndex, useActivities, useAiRuns, useGoals, useTasks } from "@/lib/agents";
import type { TFunction } from "@/lib/i18n";
import { useI18n } from "@/lib/i18n";
import { openDocument } from "@/lib/workspace";

import type { SectionProps } from "../AgentHub";
import { closeHub, revealItem } from "../hubState";
import { SectionHead } from "../sections/SectionHead";

/** "just now", "5m ago", "3h ago", "2d ago". */
export function agoText(t: TFunction, at: number, now: number = Date.now()): string {
  const min = Math.floor(Math.max(0, now - at) / 60_000);
  if (min < 1) return t("agents.time.justNow");
  if (min < 60) return t("agents.time.minutesAgo", { min });
  const hr = Math.floor(min / 60);
  if (hr < 24) return t("agents.time.hoursAgo", { hr });
  return t("agents.time.daysAgo", { day: Math.floor(hr / 24) });
}

/** The path as the workspace names it: relative to the root when it lies inside. */
function relPathOf(root: string, path: string): string {
  const base = root.replace(/\/+$/, "");
  return path.startsWith(`${base}/`) ? path.slice(base.length + 1) : path.replace(/^\/+/, "");
}

function DocRow({ root, doc }: { root: string; doc: ResultDocEntry }) {
  const { t } = useI18n();
  const open = () => {
    closeHub();
    openDocument({ root, relPath: relPathOf(root, doc.path) });
  };
  return (
    <li className="orv-hub__card orv-docs__item" data-doc={doc.path}>
      <div className="orv-hub__row">
        <button type="button" className="orv-hub__link orv-docs__name" onClick={open}>
          {doc.label}
        </button>
        <span className="orv-hub__chip">{t(doc.source === "task" ? "agentscreen.docs.src.task" : "agentscreen.docs.src.activity")}</span>
        <span className="orv-hub__muted" title={new Date(doc.at).toLocaleString()}>
          {agoText(t, doc.at)}
        </span>
      </div>
      <code className="orv-docs__path">{doc.path}</code>
      {doc.context && <p className="orv-hub__card-detail">{doc.context}</p>}
      {doc.goalId && (
        <button type="button" className="orv-hub__link" onClick={() => revealItem("goal", doc.goalId!)}>
          {doc.goalTitle ? `${t("agentscreen.task.goalJump")}: ${doc.goalTitle}` : t("agentscreen.task.goalJump")}
        </button>
      )}
    </li>
  );
}

export function DocsSection({ root }: SectionProps) {
  const { t } = useI18n();
  const activities = useActivities(root);
  const { runs } = useAiRuns(root);
  const tasks = useTasks(root);
  const { goals } = useGoals(root);
  const docs = useMemo(() => resultDocumentIndex({ activities, runs, tasks, goals }), [activities, runs, tasks, goals]);
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.docs.title")}>
      <SectionHead title={t("agentscreen.docs.title")} sub={t("agentscreen.docs.sub")} />
      {docs.length === 0 ? (
        <p className="orv-hub__empty">{t("agentscreen.docs.empty")}</p>
      ) : (
        <ul className="orv-hub__list orv-docs">
          {docs.map((d) => (
            <DocRow key={d.path} root={root} doc={d} />
          ))}
        </ul>
      )}
    </section>
  );
}
