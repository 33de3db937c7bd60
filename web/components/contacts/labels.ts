// The standard labels travel as English words ("home", "mobile" …); the views show and offer
// their dictionary texts and send the words back.
import type { EditableContact, LabeledValue } from "@/lib/contacts";
import type { TFunction } from "@/lib/i18n";

export const STANDARD_LABELS = ["home", "work", "mobile", "main", "other", "homepage"] as const;

export function shownLabel(label: string, t: TFunction): string {
  const word = label.trim().toLowerCase();
  return (STANDARD_LABELS as readonly string[]).includes(word) ? t(`contacts.label.${word}`) : label;
}

function storedLabel(label: string, t: TFunction): string {
  const hit = STANDARD_LABELS.find((w) => t(`contacts.label.${w}`) === label.trim());
  return hit ?? label;
}

const mapRows = (rows: readonly LabeledValue[], f: (l: string) => string) => rows.map((r) => ({ label: f(r.label), value: r.value }));

function mapForm(form: EditableContact, f: (l: string) => string): EditableContact {
  return {
    ...form,
    phones: mapRows(form.phones, f),
    emails: mapRows(form.emails, f),
    addresses: mapRows(form.addresses, f),
    urls: mapRows(form.urls, f),
  };
}

export const formForEditing = (form: EditableContact, t: TFunction) => mapForm(form, (l) => shownLabel(l, t));
export const formForSaving = (form: EditableContact, t: TFunction) => mapForm(form, (l) => storedLabel(l, t));
