// "Running tasks": the run logs of the background task runs, each with its status, basis,
// result and event stream (summary or detailed), open task and remove; "Delete all"; the permission
// prompts the runs wait on, to allow or deny.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";

import { type HubRunLog, type PermissionPrompt, answerPermission, pendingPermissions, subscribePermissions, useHubRunLogSource, useHubRunLogs } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { getWorkspaceApi } from "@/lib/workspace";

import { revealItem, setNotice, useHubState } from "../hubState";
import { confirmed } from "../Rich";
import { flash } from "./SectionHead";

/** The summary shows what the agent said and the status lines; the detailed view every event with its detail. */
export const summaryEvents = (log: HubRunLog) => log.events.filter((e) => e.type !== "tool").slice(-8);

/** Shows a path of a run in the file manager: inside the workspace by its own path, else in its parent folder. */
function reveal(root: string, path: string): void {
  const base = root.replace(/\/+$/, "");
  const clean = path.replace(/\/+$/, "");
  const inside = clean.startsWith(`${base}/`);
  const parent = inside ? base : clean.slice(0, clean.lastIndexOf("/")) || "/";
  const rel = inside ? clean.slice(base.length + 1) : clean.slice(clean.lastIndexOf("/") + 1);
  getWorkspaceApi(parent)
    .revealPath(rel)
    .catch((e: unknown) => setNotice(e instanceof Error ? e.message : String(e)));
}

function RunLogItem({ root, log, detailed, focused, onRemove }: { root: string; log: HubRunLog; detailed: boolean; focused: number | null; onRemove(): void }) {
  const { t } = useI18n();
  const ref = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (focused != null) flash(ref.current);
  }, [focused]);
  const events = detailed ? log.events : summaryEvents(log);
  const last = [...log.events].reverse().find((e) => e.type === "status" || e.type === "error");
  return (
    <li ref={ref} className="orv-hub__card orv-hub__runlog" data-runlog={log.taskId} data-status={log.status}>
      <div className="orv-hub__row">
        <strong className="orv-hub__card-title">{log.taskTitle}</strong>
        <span className={`orv-hub__chip orv-hub__chip--${log.status}`}>{t(`runlog.status.${log.status}`)}</span>
        {log.agentName && <span className="orv-hub__muted">{log.agentName}</span>}
      </div>
      {log.taskDetail && (
        <p className="orv-hub__card-detail">
          {t("runlog.basis")}: {log.taskDetail}
        </p>
      )}
      {log.status !== "running" && (
        <p className="orv-hub__card-detail">
          {t("runlog.result")}: {t(log.status === "done" ? "runlog.result.done" : "runlog.result.failed")}
          {last ? ` · ${last.text}` : ""}
        </p>
      )}
      {log.paths && log.paths.length > 0 && (
        <div className="orv-hub__row orv-hub__paths">
          {log.paths.map((p) => (
            <button key={p} type="button" className="orv-hub__link" title={t("runlog.reveal")} onClick={() => reveal(root, p)}>
              {p}
            </button>
          ))}
        </div>
      )}
      <ol className="orv-hub__events">
        {events.map((e, i) => (
          <li key={i} data-type={e.type}>
            <span>{e.text}</span>
            {detailed && e.detail && <pre>{e.detail}</pre>}
          </li>
        ))}
      </ol>
      <div className="orv-hub__row">
        <button type="button" className="orv-hub__link" onClick={() => revealItem("task", log.taskId)}>
          {t("runlog.openTask")}
        </button>
        <button type="button" className="orv-hub__link" onClick={onRemove}>
          {t("runlog.remove")}
        </button>
      </div>
    </li>
  );
}

const NO_PROMPTS: readonly PermissionPrompt[] = [];

/** The tool requests the runs of this window wait on, oldest first. */
function PermissionPrompts() {
  const { t } = useI18n();
  const prompts = useSyncExternalStore(subscribePermissions, pendingPermissions, () => NO_PROMPTS);
  if (prompts.length === 0) return null;
  return (
    <ul className="orv-hub__list orv-hub__prompts" aria-label={t("statusbar.permissions.title")}>
      {prompts.map((p) => (
        <li key={p.id} className="orv-hub__card" data-prompt={p.id}>
          <strong>{p.title}</strong>
          <span>
            {" "}
            {t("statusbar.permissions.wants")} <strong>{p.toolName}</strong>
          </span>
          {p.detail && <pre className="orv-hub__muted">{p.detail}</pre>}
          <p className="orv-hub__muted orv-hub__paths">{p.cwd}</p>
          <div className="orv-hub__row">
            <button type="button" className="orv-hub__btn" data-act="deny" onClick={() => answerPermission(p.id, false)}>
              {t("settings.privacy.deny")}
            </button>
            <button type="button" className="orv-hub__btn orv-hub__btn--primary" data-act="allow" onClick={() => answerPermission(p.id, true)}>
              {t("settings.privacy.allow")}
            </button>
          </div>
        </li>
      ))}
    </ul>
  );
}

export function RunningTasks({ root }: { root: string }) {
  const { t } = useI18n();
  const source = useHubRunLogSource();
  const logs = useHubRunLogs(root);
  const { runLog } = useHubState();
  const [detailed, setDetailed] = useState(false);
  const [focus, setFocus] = useState(0);
  useEffect(() => setFocus((n) => n + 1), [runLog]);
  return (
    <section className="orv-hub__block" aria-label={t("runlog.title")}>
      <header className="orv-hub__head">
        <h3 className="orv-hub__title">{t("runlog.title")}</h3>
        <div className="orv-hub__actions">
          <div className="orv-hub__seg" role="group" aria-label={t("agentscreen.running.viewmode")}>
            <button type="button" className="orv-hub__btn" aria-pressed={!detailed} onClick={() => setDetailed(false)}>
              {t("agentscreen.running.summary")}
            </button>
            <button type="button" className="orv-hub__btn" aria-pressed={detailed} onClick={() => setDetailed(true)}>
              {t("agentscreen.running.detailed")}
            </button>
          </div>
          {logs.length > 0 && source && (
            <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => confirmed(t("runlog.clearAllConfirm")) && source.clear(root)}>
              {t("common.deleteAll")}
            </button>
          )}
        </div>
      </header>
      <PermissionPrompts />
      {logs.length === 0 ? (
        <p className="orv-hub__empty">{t("runlog.empty")}</p>
      ) : (
        <ul className="orv-hub__list">
          {logs.map((log) => (
            <RunLogItem key={log.taskId} root={root} log={log} detailed={detailed} focused={log.taskId === runLog ? focus : null} onRemove={() => source?.remove(root, log.taskId)} />
          ))}
        </ul>
      )}
    </section>
  );
}
