// The edit form of a contact: its names, organisation, job title and birthday, and rows of
// phones, e-mails, addresses and websites, each with a label (offered from the usual ones).
import { useState } from "react";

import type { EditableContact, LabeledValue } from "@/lib/contacts";
import { useI18n } from "@/lib/i18n";

type ListField = "phones" | "emails" | "addresses" | "urls";

const TEXT_FIELDS = [
  ["familyName", "contacts.edit.family"],
  ["givenName", "contacts.edit.given"],
  ["middleName", "contacts.edit.middle"],
  ["organization", "contacts.edit.organization"],
  ["jobTitle", "contacts.edit.jobTitle"],
] as const;

const LISTS: readonly { field: ListField; addKey: string; input: "tel" | "email" | "textarea" | "url"; labels: readonly string[] }[] = [
  { field: "phones", addKey: "contacts.edit.addPhone", input: "tel", labels: ["home", "work", "mobile", "main", "other"] },
  { field: "emails", addKey: "contacts.edit.addEmail", input: "email", labels: ["home", "work", "other"] },
  { field: "addresses", addKey: "contacts.edit.addAddress", input: "textarea", labels: ["home", "work", "other"] },
  { field: "urls", addKey: "contacts.edit.addUrl", input: "url", labels: ["homepage", "work", "other"] },
];

export interface ContactFormProps {
  initial: EditableContact;
  saving: boolean;
  error: string | null;
  onCancel(): void;
  onSave(form: EditableContact): void;
}

export function ContactForm({ initial, saving, error, onCancel, onSave }: ContactFormProps) {
  const { t } = useI18n();
  const [form, setForm] = useState<EditableContact>(initial);
  const setRows = (field: ListField, rows: LabeledValue[]) => setForm({ ...form, [field]: rows });
  return (
    <form
      className="orv-contacts__form"
      // the back end checks the values; a website without its scheme is a valid entry here
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        onSave(form);
      }}
    >
      {TEXT_FIELDS.map(([field, key]) => (
        <label key={field} className="orv-contacts__formrow">
          <span>{t(key)}</span>
          <input name={field} value={form[field]} onChange={(e) => setForm({ ...form, [field]: e.target.value })} />
        </label>
      ))}
      <label className="orv-contacts__formrow">
        <span>{t("contacts.field.birthday")}</span>
        <input name="birthday" placeholder="YYYY-MM-DD" value={form.birthday} onChange={(e) => setForm({ ...form, birthday: e.target.value })} />
      </label>
      {LISTS.map(({ field, addKey, input, labels }) => {
        const listId = `orv-contacts-labels-${field}`;
        return (
          <fieldset key={field} className="orv-contacts__rows" data-field={field}>
            <datalist id={listId}>
              {labels.map((l) => (
                <option key={l} value={t(`contacts.label.${l}`)} />
              ))}
            </datalist>
            {form[field].map((row, i) => {
              const change = (patch: Partial<LabeledValue>) =>
                setRows(
                  field,
                  form[field].map((r, j) => (j === i ? { ...r, ...patch } : r)),
                );
              return (
                <div key={i} className="orv-contacts__editrow">
                  <input
                    className="orv-contacts__label"
                    list={listId}
                    aria-label={t("contacts.edit.labelAria")}
                    value={row.label}
                    onChange={(e) => change({ label: e.target.value })}
                  />
                  {input === "textarea" ? (
                    <textarea rows={2} value={row.value} onChange={(e) => change({ value: e.target.value })} />
                  ) : (
                    <input type={input} value={row.value} onChange={(e) => change({ value: e.target.value })} />
                  )}
                  <button
                    type="button"
                    onClick={() =>
                      setRows(
                        field,
                        form[field].filter((_, j) => j !== i),
                      )
                    }
                  >
                    {t("contacts.edit.removeRow")}
                  </button>
                </div>
              );
            })}
            <button type="button" onClick={() => setRows(field, [...form[field], { label: "", value: "" }])}>
              {t(addKey)}
            </button>
          </fieldset>
        );
      })}
      {error ? (
        <div className="orv-contacts__error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="orv-contacts__actions">
        <button type="button" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button type="submit" disabled={saving}>
          {saving ? <span className="orv-contacts__spinner" aria-hidden="true" /> : null}
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
