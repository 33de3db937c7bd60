"use client";
// The confirmation on screen: a CLI agent's tool permission or an irreversible app tool, with
// its detail and the two answers.
import type { Confirmation } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";

export function ConfirmPanel({ confirmation, onAnswer }: { confirmation: Confirmation; onAnswer(yes: boolean): void }) {
  const { t } = useI18n();
  const permission = confirmation.kind === "permission";
  return (
    <div className="orv-chat__confirm" role="alertdialog" aria-label={confirmation.label}>
      <div className="orv-chat__confirmTitle">
        {t(permission ? "chat.permission.title" : "chat.confirm.irreversible")} <strong>{confirmation.label}</strong>
      </div>
      {confirmation.detail ? <pre className="orv-chat__confirmDetail">{confirmation.detail}</pre> : null}
      <div className="orv-chat__confirmButtons">
        <button type="button" className="orv-chat__no" onClick={() => onAnswer(false)}>
          {t(permission ? "chat.permission.deny" : "common.cancel")}
        </button>
        <button type="button" className="orv-chat__yes" onClick={() => onAnswer(true)}>
          {t(permission ? "chat.permission.allow" : "chat.confirm.run")}
        </button>
      </div>
    </div>
  );
}
