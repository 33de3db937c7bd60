// "Scheduled": "New schedule", the active and paused schedules as cards, and on the desktop the
// switch that starts the application at login so schedules fire while its window is closed (in a
// browser, the notice that they need the resident desktop application).
import "../workflows/screens.css";
import { useEffect, useState } from "react";

import { type Schedule, removeSchedule, toggleSchedule, useHubAutomation, useHubProfiles, useSchedules, useWorkflows } from "@/lib/agents";
import { isLoginItemEnabled, setLoginItem } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { Rich, confirmed } from "../Rich";
import { SectionHead } from "../sections/SectionHead";
import { ScheduleForm } from "./ScheduleForm";
import { cadenceText, localStamp, shownNextRun } from "./scheduleText";

/** The clock the cards read, once a minute (tests set their own). */
function useMinute(now: () => number): number {
  const [at, setAt] = useState(now);
  useEffect(() => {
    const id = setInterval(() => setAt(now()), 30_000);
    return () => clearInterval(id);
  }, [now]);
  return at;
}

export function LaunchAtLogin() {
  const { t } = useI18n();
  const [on, setOn] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void isLoginItemEnabled().then((v) => live && setOn(v));
    return () => {
      live = false;
    };
  }, []);
  const change = async (enabled: boolean) => {
    setError(null);
    try {
      await setLoginItem(enabled);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
    setOn(await isLoginItemEnabled());
  };
  return (
    <div className="orv-sched__autostart">
      <label className="orv-hub__check" title={t("agentscreen.scheduled.autostart.hint")}>
        <input
          type="checkbox"
          role="switch"
          data-autostart=""
          checked={on === true}
          disabled={on === null}
          onChange={(e) => void change(e.target.checked)}
        />
        <span>{t("agentscreen.scheduled.autostart")}</span>
      </label>
      <p className="orv-hub__muted">{t("agentscreen.scheduled.autostart.hint")}</p>
      {error && <p className="orv-hub__error">{error}</p>}
    </div>
  );
}

interface CardProps {
  root: string;
  schedule: Schedule;
  isDesktop: boolean;
  now: number;
  workflowName?: string;
  profileName?: string;
  onEdit(): void;
}

function ScheduleCard({ root, schedule: s, isDesktop, now, workflowName, profileName, onEdit }: CardProps) {
  const { t } = useI18n();
  const automation = useHubAutomation();
  const [busy, setBusy] = useState(false);
  const running = busy || (automation?.isScheduleRunning(root, s.id) ?? false);
  const next = shownNextRun(s, now);
  const runNow = async () => {
    if (!automation || running) return;
    setBusy(true);
    try {
      await automation.runScheduleNow(root, s.id);
    } finally {
      setBusy(false);
    }
  };
  return (
    <article className="orv-hub__card orv-sched__card" data-schedule={s.id} data-enabled={s.enabled ? "yes" : "no"}>
      <h3 className="orv-hub__card-title">{s.name}</h3>
      {s.prompt && <p className="orv-hub__card-detail">{s.prompt}</p>}
      <div className="orv-hub__meta">
        <span className="orv-hub__chip" data-cadence="">
          {cadenceText(t, s.cadence)}
        </span>
        <span className="orv-hub__chip">
          {t("agentscreen.scheduled.workflow")}: {workflowName ?? (s.workflowId ? s.workflowId : t("agentscreen.scheduled.workflow.none"))}
        </span>
        <span className="orv-hub__chip">{profileName ?? t("agentscreen.aiProfile.inheritWorkspace")}</span>
        {s.autoApprove && <span className="orv-hub__chip orv-hub__chip--error">{t("agentscreen.scheduled.autoApprove.chip")}</span>}
      </div>
      <div className="orv-hub__fields">
        {next !== null && (
          <span data-next="">
            {t("agentscreen.scheduled.nextRun")} {localStamp(next)}
          </span>
        )}
        <span data-last="">
          {t("agentscreen.scheduled.lastRun")}{" "}
          {s.lastRunAt !== undefined ? (
            <>
              {localStamp(s.lastRunAt)}
              {s.lastStatus && (
                <span className={`orv-hub__chip orv-sched__status--${s.lastStatus}`} data-status={s.lastStatus}>
                  {t(`agentscreen.scheduled.status.${s.lastStatus}`)}
                </span>
              )}
            </>
          ) : (
            t("agentscreen.scheduled.neverRun")
          )}
        </span>
      </div>
      {s.lastError && <p className="orv-hub__error">{s.lastError}</p>}
      <div className="orv-hub__row">
        {isDesktop && automation && (
          <button type="button" className="orv-hub__btn" data-act="run-now" disabled={running} onClick={() => void runNow()}>
            {t(running ? "agentscreen.scheduled.status.running" : "agentscreen.scheduled.runNow")}
          </button>
        )}
        <button type="button" className="orv-hub__btn" onClick={() => toggleSchedule(root, s.id)}>
          {t(s.enabled ? "agentscreen.scheduled.disable" : "agentscreen.scheduled.enable")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onEdit}>
          {t("common.edit")}
        </button>
        <button
          type="button"
          className="orv-hub__btn orv-hub__btn--danger"
          onClick={() => {
            if (confirmed(t("agentscreen.scheduled.deleteConfirm", { name: s.name }))) removeSchedule(root, s.id);
          }}
        >
          {t("common.delete")}
        </button>
      </div>
    </article>
  );
}

export function ScheduledSection({ root, isDesktop, now = Date.now }: SectionProps & { now?: () => number }) {
  const { t } = useI18n();
  const schedules = useSchedules(root);
  const workflows = useWorkflows(root);
  const profiles = useHubProfiles(root);
  const at = useMinute(now);
  // a store change re-renders the cards: read the clock then as well
  const shownAt = Math.max(at, now());
  const [editing, setEditing] = useState<string | "new" | null>(null);
  const groups: Array<[string, Schedule[]]> = [
    ["on", schedules.filter((s) => s.enabled)],
    ["off", schedules.filter((s) => !s.enabled)],
  ];
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.scheduled.title")}>
      <SectionHead title={t("agentscreen.scheduled.title")} sub={t("agentscreen.scheduled.sub")}>
        <button
          type="button"
          className="orv-hub__btn orv-hub__btn--primary"
          aria-expanded={editing === "new"}
          onClick={() => setEditing(editing === "new" ? null : "new")}
        >
          {t("agentscreen.scheduled.add")}
        </button>
      </SectionHead>
      {isDesktop ? <LaunchAtLogin /> : <p className="orv-hub__notice orv-sched__desktoponly">{t("agentscreen.scheduled.desktopOnly")}</p>}
      {editing === "new" && <ScheduleForm root={root} now={now} onDone={() => setEditing(null)} />}
      {schedules.length === 0 && editing !== "new" && (
        <p className="orv-hub__empty">
          <Rich text={t("agentscreen.scheduled.empty")} />
        </p>
      )}
      {groups.map(([id, list]) =>
        list.length === 0 ? null : (
          <div key={id} className="orv-hub__groupbox" data-group={id}>
            <h3 className="orv-hub__grouphead">
              {t(`agentscreen.scheduled.group.${id}`)} <span className="orv-hub__count">{list.length}</span>
            </h3>
            <div className="orv-hub__grid">
              {list.map((s) =>
                editing === s.id ? (
                  <ScheduleForm key={s.id} root={root} schedule={s} now={now} onDone={() => setEditing(null)} />
                ) : (
                  <ScheduleCard
                    key={s.id}
                    root={root}
                    schedule={s}
                    isDesktop={isDesktop}
                    now={shownAt}
                    workflowName={workflows.find((w) => w.id === s.workflowId)?.name}
                    profileName={profiles.find((p) => p.id === s.aiProfileId)?.name}
                    onEdit={() => setEditing(s.id)}
                  />
                ),
              )}
            </div>
          </div>
        ),
      )}
    </section>
  );
}
