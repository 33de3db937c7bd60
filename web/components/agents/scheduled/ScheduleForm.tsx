// The schedule form ("New schedule" and editing): name, overall prompt, workflow (or the legacy
// direct prompt), the cadence editor, the AI profile and full auto-approve; saved only by the rule.
import { useState } from "react";

import { type Schedule, CADENCE_KINDS, addSchedule, isValidCron, updateSchedule, useHubProfiles, useWorkflows } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { type CadenceDraft, type CadenceKind, canSave, cadenceOf, defaultDraft, draftOf } from "./scheduleText";

export function CadenceEditor({ draft, onChange }: { draft: CadenceDraft; onChange(d: CadenceDraft): void }) {
  const { t } = useI18n();
  const set = (patch: Partial<CadenceDraft>) => onChange({ ...draft, ...patch });
  const letters = [...t("agentscreen.scheduled.dow")];
  return (
    <fieldset className="orv-sched__cadence" aria-label={t("agentscreen.scheduled.cadence")}>
      <legend>{t("agentscreen.scheduled.cadence")}</legend>
      <div className="orv-hub__seg" role="radiogroup" aria-label={t("agentscreen.scheduled.cadence")}>
        {CADENCE_KINDS.map((k) => (
          <button
            key={k}
            type="button"
            role="radio"
            aria-checked={draft.kind === k}
            className={`orv-hub__btn${draft.kind === k ? " orv-hub__btn--primary" : ""}`}
            onClick={() => set({ kind: k as CadenceKind })}
          >
            {t(`agentscreen.scheduled.kind.${k}`)}
          </button>
        ))}
      </div>
      {draft.kind === "interval" && (
        <div className="orv-hub__row">
          <label className="orv-hub__field">
            <span>{t("agentscreen.scheduled.every")}</span>
            <input
              type="number"
              min={1}
              aria-label={t("agentscreen.scheduled.every")}
              value={draft.every}
              onChange={(e) => set({ every: Math.max(0, Math.floor(Number(e.target.value) || 0)) })}
            />
          </label>
          <label className="orv-hub__field">
            <span>{t("agentscreen.scheduled.unit")}</span>
            <select
              aria-label={t("agentscreen.scheduled.unit")}
              value={draft.unit}
              onChange={(e) => set({ unit: e.target.value as CadenceDraft["unit"] })}
            >
              <option value="minutes">{t("agentscreen.scheduled.unit.minutes")}</option>
              <option value="hours">{t("agentscreen.scheduled.unit.hours")}</option>
            </select>
          </label>
        </div>
      )}
      {draft.kind === "weekly" && (
        <div className="orv-hub__row" role="group" aria-label={t("agentscreen.scheduled.days")}>
          {letters.map((letter, day) => {
            const on = draft.days.includes(day);
            return (
              <button
                key={day}
                type="button"
                aria-pressed={on}
                data-day={day}
                className={`orv-sched__day${on ? " orv-sched__day--on" : ""}`}
                onClick={() => set({ days: on ? draft.days.filter((d) => d !== day) : [...draft.days, day].sort((a, b) => a - b) })}
              >
                {letter}
              </button>
            );
          })}
        </div>
      )}
      {(draft.kind === "daily" || draft.kind === "weekly") && (
        <label className="orv-hub__field">
          <span>{t("agentscreen.scheduled.at")}</span>
          <input type="time" aria-label={t("agentscreen.scheduled.at")} value={draft.time} onChange={(e) => set({ time: e.target.value })} />
        </label>
      )}
      {draft.kind === "once" && (
        <label className="orv-hub__field">
          <span>{t("agentscreen.scheduled.at")}</span>
          <input type="datetime-local" aria-label={t("agentscreen.scheduled.at")} value={draft.at} onChange={(e) => set({ at: e.target.value })} />
        </label>
      )}
      {draft.kind === "cron" && (
        <label className="orv-hub__field">
          <span>{t("agentscreen.scheduled.kind.cron")}</span>
          <input
            aria-label={t("agentscreen.scheduled.kind.cron")}
            value={draft.expr}
            spellCheck={false}
            onChange={(e) => set({ expr: e.target.value })}
          />
          <span className={isValidCron(draft.expr.trim()) ? "orv-hub__muted" : "orv-hub__error"} data-cron-check="">
            {t(isValidCron(draft.expr.trim()) ? "agentscreen.scheduled.cron.valid" : "agentscreen.scheduled.cron.invalid")}
          </span>
        </label>
      )}
    </fieldset>
  );
}

export interface ScheduleFormProps {
  root: string;
  /** The schedule edited; a new one without it. */
  schedule?: Schedule;
  onDone(): void;
  now?: () => number;
}

export function ScheduleForm({ root, schedule, onDone, now = Date.now }: ScheduleFormProps) {
  const { t } = useI18n();
  const workflows = useWorkflows(root);
  const profiles = useHubProfiles(root);
  const [f, setF] = useState({
    name: schedule?.name ?? "",
    prompt: schedule?.prompt ?? "",
    workflowId: schedule?.workflowId ?? "",
    aiProfileId: schedule?.aiProfileId ?? "",
    autoApprove: schedule?.autoApprove === true,
  });
  const [draft, setDraft] = useState<CadenceDraft>(() => (schedule ? draftOf(schedule.cadence, now()) : defaultDraft(now())));
  const cadence = cadenceOf(draft);
  const ok = canSave(f, cadence);
  const save = () => {
    if (!ok || !cadence) return;
    const fields = {
      name: f.name,
      prompt: f.prompt,
      workflowId: f.workflowId || undefined,
      aiProfileId: f.aiProfileId || undefined,
      autoApprove: f.autoApprove,
      cadence,
    };
    const done = schedule
      ? updateSchedule(root, schedule.id, { ...fields, workflowId: f.workflowId, aiProfileId: f.aiProfileId }, now())
      : addSchedule(root, fields, new Date(now())) !== null;
    if (done) onDone();
  };
  return (
    <form
      className="orv-hub__add orv-hub__block orv-sched__form"
      aria-label={schedule ? t("common.edit") : t("agentscreen.scheduled.add")}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <input
        aria-label={t("agentscreen.scheduled.namePlaceholder")}
        placeholder={t("agentscreen.scheduled.namePlaceholder")}
        value={f.name}
        onChange={(e) => setF({ ...f, name: e.target.value })}
      />
      <textarea
        rows={3}
        aria-label={t("agentscreen.scheduled.promptPlaceholder")}
        placeholder={t("agentscreen.scheduled.promptPlaceholder")}
        value={f.prompt}
        onChange={(e) => setF({ ...f, prompt: e.target.value })}
      />
      <div className="orv-hub__row">
        <label className="orv-hub__field">
          <span>{t("agentscreen.scheduled.workflow")}</span>
          <select aria-label={t("agentscreen.scheduled.workflow")} value={f.workflowId} onChange={(e) => setF({ ...f, workflowId: e.target.value })}>
            <option value="">{t("agentscreen.scheduled.workflow.none")}</option>
            {workflows.map((w) => (
              <option key={w.id} value={w.id}>
                {w.name}
              </option>
            ))}
          </select>
        </label>
        <label className="orv-hub__field">
          <span>{t("agentscreen.scheduled.profile")}</span>
          <select aria-label={t("agentscreen.scheduled.profile")} value={f.aiProfileId} onChange={(e) => setF({ ...f, aiProfileId: e.target.value })}>
            <option value="">{t("agentscreen.aiProfile.inheritWorkspace")}</option>
            {profiles.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
      </div>
      <CadenceEditor draft={draft} onChange={setDraft} />
      <label className="orv-hub__check" title={t("agentscreen.scheduled.autoApprove.hint")}>
        <input type="checkbox" checked={f.autoApprove} onChange={(e) => setF({ ...f, autoApprove: e.target.checked })} />
        <span>{t("agentscreen.scheduled.autoApprove")}</span>
      </label>
      {f.autoApprove && <p className="orv-hub__muted">{t("agentscreen.scheduled.autoApprove.hint")}</p>}
      <div className="orv-hub__row">
        <button type="submit" className="orv-hub__btn orv-hub__btn--primary" disabled={!ok}>
          {t("common.save")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onDone}>
          {t("common.cancel")}
        </button>
      </div>
    </form>
  );
}
