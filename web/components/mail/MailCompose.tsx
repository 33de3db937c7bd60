"use client";
// The compose form: the draft the user's mail program opens, never sent from here.
import { useI18n } from "@/lib/i18n";
import type { MailDraftForm } from "@/lib/mail";

import { Spinner } from "./Spinner";

export function MailCompose({
  form,
  addresses,
  drafting,
  error,
  onChange,
  onCancel,
  onSubmit,
}: {
  form: MailDraftForm;
  addresses: readonly string[];
  drafting: boolean;
  error: string | null;
  onChange(form: MailDraftForm): void;
  onCancel(): void;
  onSubmit(): void;
}) {
  const { t } = useI18n();
  const field = (key: keyof MailDraftForm) => ({
    name: key,
    value: form[key],
    onChange: (e: { target: { value: string } }) => onChange({ ...form, [key]: e.target.value }),
  });
  return (
    <form
      className="orv-mail__compose"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <div className="orv-mail__compose-head">
        <h3>{t("mail.compose.title")}</h3>
        <button type="button" className="orv-mail__icon-btn" aria-label={t("common.close")} onClick={onCancel}>
          ×
        </button>
      </div>
      <p className="orv-mail__hint">{t("mail.compose.safeHint")}</p>
      <label className="orv-mail__field">
        <span>{t("mail.compose.from")}</span>
        <select required {...field("sender")}>
          {addresses.map((a) => (
            <option key={a} value={a}>
              {a}
            </option>
          ))}
        </select>
      </label>
      {(["to", "cc", "bcc"] as const).map((k) => (
        <label key={k} className="orv-mail__field">
          <span>{t(`mail.compose.${k}`)}</span>
          <textarea rows={1} className="orv-mail__addresses" required={k === "to"} placeholder={t("mail.compose.addressHint")} {...field(k)} />
        </label>
      ))}
      <label className="orv-mail__field">
        <span>{t("mail.compose.subject")}</span>
        <input type="text" {...field("subject")} />
      </label>
      <label className="orv-mail__field">
        <span>{t("mail.compose.body")}</span>
        <textarea rows={8} {...field("body")} />
      </label>
      {error != null && (
        <p className="orv-mail__error" role="alert">
          {error}
        </p>
      )}
      <div className="orv-mail__actions">
        <button type="button" className="orv-mail__btn" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button type="submit" className="orv-mail__btn orv-mail__btn--primary" disabled={drafting}>
          {drafting && <Spinner />}
          {t("mail.compose.openDraft")}
        </button>
      </div>
    </form>
  );
}
