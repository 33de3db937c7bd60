"use client";
// The focus toast ("Do now"): the agenda's items by workspace, then the calendar, each with its
// reason, action, time and auto-run verdict; dismiss, run with an agent (the plan dialog) and, for
// reminders, "Edit with AI"; rebuilding everything or one workspace.
import { useState } from "react";

import {
  REASON_KEYS,
  agendaItems,
  dismissFocusItem,
  editReminderWithAi,
  focusHost,
  openFocusPlan,
  rebuildFocus,
  rebuildFocusWorkspace,
  taskRunner,
  useFocusState,
  type FocusItem,
} from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { useEscapeClose } from "@/components/shared";

import { setFocusToastOpen, useFocusToastOpen } from "./toastState";
import { useFocusVerdicts } from "./verdicts";

const timeText = (iso: string | undefined) => {
  if (!iso) return "";
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleString(undefined, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
};

function EditWithAi({ item }: { item: FocusItem }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const apply = async () => {
    setBusy(true);
    setMessage("");
    const settings =
      (await focusHost()
        ?.callSettings(item.workspaceRoot)
        .catch(() => null)) ?? null;
    const outcome = await editReminderWithAi(settings, item, text);
    setBusy(false);
    if (outcome.kind === "no-ai") setMessage(t("focus.annotate.noAi"));
    else if (outcome.kind === "nothing") setMessage(t("focus.annotate.nothing"));
    else if (outcome.kind === "failed") setMessage(t("focus.annotate.failed"));
    else {
      setMessage(outcome.summary || t("focus.annotate.applied"));
      setText("");
    }
  };
  if (!open)
    return (
      <button type="button" className="orv-focus__btn" onClick={() => setOpen(true)}>
        {t("focus.annotate.aria")}
      </button>
    );
  return (
    <div className="orv-focus__edit">
      <input
        className="orv-focus__input"
        aria-label={t("focus.annotate.aria")}
        placeholder={t("focus.annotate.placeholder")}
        value={text}
        disabled={busy}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.nativeEvent.isComposing && text.trim()) void apply();
        }}
      />
      <button type="button" className="orv-focus__btn" disabled={busy || !text.trim()} onClick={() => void apply()}>
        {busy ? t("focus.annotate.applying") : t("focus.annotate.aria")}
      </button>
      {message ? (
        <div className="orv-focus__message" role="status">
          {message}
        </div>
      ) : null}
    </div>
  );
}

function ItemRow({ item }: { item: FocusItem }) {
  const { t } = useI18n();
  const verdicts = useFocusVerdicts();
  const verdict = verdicts.get(item.id);
  return (
    <li className="orv-focus__item" data-focus-id={item.id} data-source={item.source}>
      <div className="orv-focus__itemhead">
        <span className="orv-focus__title">{item.title}</span>
        {verdict ? (
          <span
            className={`orv-focus__verdict orv-focus__verdict--${verdict}`}
            title={t(verdict === "mine" ? "focus.gate.autoHint" : "focus.gate.heldHint")}
          >
            {t(verdict === "mine" ? "focus.gate.auto" : "focus.gate.held")}
          </span>
        ) : null}
      </div>
      <div className="orv-focus__reason">
        {t(REASON_KEYS[item.reasonKind])}
        {timeText(item.dueIso ?? item.startIso) ? ` · ${timeText(item.dueIso ?? item.startIso)}` : ""}
      </div>
      {item.action ? <div className="orv-focus__action">{item.action}</div> : null}
      <div className="orv-focus__actions">
        <button type="button" className="orv-focus__btn" onClick={() => dismissFocusItem(item.id)}>
          {t("focus.toast.dismissItem")}
        </button>
        <button
          type="button"
          className="orv-focus__btn orv-focus__btn--primary"
          title={t("focus.run")}
          onClick={() => openFocusPlan(item, { running: () => taskRunner()?.running() ?? new Set() })}
        >
          ▶ {t("focus.run")}
        </button>
        {item.source === "reminder" && item.sourceId ? <EditWithAi item={item} /> : null}
      </div>
    </li>
  );
}

export function FocusToast() {
  const { t } = useI18n();
  const open = useFocusToastOpen();
  const { agenda, running } = useFocusState();
  useEscapeClose(() => setFocusToastOpen(false), open);
  if (!open) return null;
  const shown = agendaItems(agenda).length;
  const more = Math.max(0, (agenda?.totalCandidates ?? 0) - shown);
  return (
    <div className="orv-focus__toast" role="dialog" aria-label={t("focus.toast.title")} data-testid="focus-toast">
      <div className="orv-focus__head">
        <div>
          <div className="orv-focus__heading">{t("focus.toast.title")}</div>
          <div className="orv-focus__sub">{more > 0 ? t("focus.toast.subMore", { shown, more }) : t("focus.toast.sub", { shown })}</div>
        </div>
        <button type="button" className="orv-focus__close" aria-label={t("common.close")} onClick={() => setFocusToastOpen(false)}>
          ×
        </button>
      </div>
      {running ? <div className="orv-focus__sub">{t("focus.toast.reloading")}</div> : null}
      <div className="orv-focus__body">
        {agenda?.byWorkspace.map((w) => (
          <section key={w.root} className="orv-focus__group">
            <div className="orv-focus__grouphead">
              <span>{w.name}</span>
              <button type="button" className="orv-focus__link" disabled={running} onClick={() => void rebuildFocusWorkspace(w.root)}>
                {t("focus.toast.resetWorkspace")}
              </button>
            </div>
            <ul className="orv-focus__list">
              {w.items.map((item) => (
                <ItemRow key={item.id} item={item} />
              ))}
            </ul>
          </section>
        ))}
        {agenda?.global.length ? (
          <section className="orv-focus__group">
            <div className="orv-focus__grouphead">
              <span>{t("focus.toast.eventsSection")}</span>
            </div>
            <ul className="orv-focus__list">
              {agenda.global.map((item) => (
                <ItemRow key={item.id} item={item} />
              ))}
            </ul>
          </section>
        ) : null}
      </div>
      <div className="orv-focus__foot">
        <button type="button" className="orv-focus__link" disabled={running} onClick={() => void rebuildFocus()}>
          {t("focus.toast.reset")}
        </button>
      </div>
    </div>
  );
}
