// A contact's detail in view mode: avatar, name, job and organisation, the actions, the
// sections of its rows with their links, and the delete confirmation.
import type { ContactDetail } from "@/lib/contacts";
import { birthdayText, emailHref, phoneHref, websiteHref } from "@/lib/contacts";
import { useI18n } from "@/lib/i18n";

import { ContactAvatar } from "./ContactAvatar";
import { shownLabel } from "./labels";

export interface ContactViewProps {
  contact: ContactDetail;
  thumbUrl?: string;
  confirming: boolean;
  deleting: boolean;
  error: string | null;
  onEdit(): void;
  onAskDelete(): void;
  onCancelDelete(): void;
  onDelete(): void;
}

export function ContactView({ contact, thumbUrl, confirming, deleting, error, onEdit, onAskDelete, onCancelDelete, onDelete }: ContactViewProps) {
  const { t } = useI18n();
  const name = contact.displayName || t("contacts.noName");
  const sub = [contact.jobTitle, contact.organization].filter(Boolean).join(" · ");
  const sections: { key: string; rows: { label: string; value: string; href?: string; multiline?: boolean; external?: boolean }[] }[] = [
    { key: "contacts.field.phone", rows: contact.phones.map((r) => ({ ...r, href: phoneHref(r.value) })) },
    { key: "contacts.field.email", rows: contact.emails.map((r) => ({ ...r, href: emailHref(r.value) })) },
    { key: "contacts.field.address", rows: contact.addresses.map((r) => ({ ...r, multiline: true })) },
    { key: "contacts.field.url", rows: contact.urls.map((r) => ({ ...r, href: websiteHref(r.value), external: true })) },
    { key: "contacts.field.birthday", rows: contact.birthday ? [{ label: "", value: birthdayText(contact.birthday) }] : [] },
  ];
  return (
    <div className="orv-contacts__detail">
      <div className="orv-contacts__detailhead">
        <ContactAvatar name={contact.displayName} url={thumbUrl} size={64} />
        <div>
          <div className="orv-contacts__name">{name}</div>
          {sub ? <div className="orv-contacts__sub">{sub}</div> : null}
        </div>
      </div>
      {confirming ? (
        <div className="orv-contacts__confirm" role="alertdialog">
          <div>{t("contacts.delete.confirm", { name })}</div>
          <div className="orv-contacts__actions">
            <button type="button" onClick={onCancelDelete}>
              {t("common.cancel")}
            </button>
            <button type="button" className="orv-contacts__danger" disabled={deleting} onClick={onDelete}>
              {deleting ? <span className="orv-contacts__spinner" aria-hidden="true" /> : null}
              {t("contacts.action.delete")}
            </button>
          </div>
        </div>
      ) : (
        <>
          <div className="orv-contacts__actions">
            <button type="button" onClick={onEdit}>
              {t("contacts.action.edit")}
            </button>
            <button type="button" onClick={onAskDelete}>
              {t("contacts.action.delete")}
            </button>
          </div>
          {error ? (
            <div className="orv-contacts__error" role="alert">
              {error}
            </div>
          ) : null}
        </>
      )}
      {sections
        .filter((s) => s.rows.length > 0)
        .map((s) => (
          <section key={s.key} className="orv-contacts__section">
            <h3>{t(s.key)}</h3>
            {s.rows.map((r, i) => (
              <div key={i} className="orv-contacts__entry">
                {r.label ? <span className="orv-contacts__entrylabel">{shownLabel(r.label, t)}</span> : null}
                {r.href ? (
                  <a href={r.href} {...(r.external ? { target: "_blank", rel: "noopener noreferrer" } : {})}>
                    {r.value}
                  </a>
                ) : (
                  <span style={r.multiline ? { whiteSpace: "pre-line" } : undefined}>{r.value}</span>
                )}
              </div>
            ))}
          </section>
        ))}
    </div>
  );
}
