// The contacts panel: header with the count, then the first state that applies (desktop only,
// loading, the permission notice, an error, no contacts) or the searchable list beside the
// selected contact's detail, edit form and delete confirmation.
import { useMemo, useState } from "react";

import { type Contact, type ContactDetail, type EditableContact, editableForm, searchContacts, secondLine } from "@/lib/contacts";
import { useI18n } from "@/lib/i18n";
import type { PermissionStatus } from "@/lib/permissions";
import { PermissionNotice } from "@/components/permissions";

import { ContactAvatar } from "./ContactAvatar";
import { ContactForm } from "./ContactForm";
import { ContactView } from "./ContactView";
import { formForEditing, formForSaving } from "./labels";

import "./contacts.css";

export interface ContactsPanelProps {
  contacts: readonly Contact[] | undefined;
  loading: boolean;
  error: string | null;
  isDesktop: boolean;
  onClose(): void;
  onSelect(id: string | null): void;
  /** The selected contact (a link may choose it); the list's own choice otherwise. */
  selectedId?: string | null;
  /** The selected contact with every field, once read. */
  detail?: ContactDetail;
  detailThumbUrl?: string;
  onSaveContact(id: string, form: EditableContact): Promise<unknown>;
  onDeleteContact(id: string): Promise<unknown>;
  saving: boolean;
  deleting: boolean;
  mutationError: string | null;
  permissionStatus?: PermissionStatus;
  onRequestPermission?(): void;
  onOpenPermissionSettings?(): void;
}

const asDetail = (c: Contact): ContactDetail => ({
  givenName: "",
  familyName: "",
  middleName: "",
  birthday: "",
  addresses: [],
  urls: [],
  organization: "",
  jobTitle: "",
  ...c,
});

export function ContactsPanel(props: ContactsPanelProps) {
  const { contacts, loading, error, isDesktop, onClose, permissionStatus } = props;
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  const [ownSelection, setOwnSelection] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const selected = props.selectedId !== undefined ? props.selectedId : ownSelection;
  const shown = useMemo(() => searchContacts(contacts ?? [], query), [contacts, query]);
  const listShown = isDesktop && !loading && !error && contacts !== undefined && contacts.length > 0;

  const select = (id: string | null) => {
    setOwnSelection(id);
    setEditing(false);
    setConfirming(false);
    props.onSelect(id);
  };

  const entry = contacts?.find((c) => c.id === selected);
  const contact = props.detail && props.detail.id === selected ? props.detail : entry ? asDetail(entry) : undefined;

  let body;
  if (!isDesktop)
    body = (
      <div className="orv-contacts__state">
        <div className="orv-contacts__statetitle">{t("contacts.desktopOnly.title")}</div>
        <div>{t("contacts.desktopOnly.desc")}</div>
      </div>
    );
  else if (loading)
    body = (
      <div className="orv-contacts__state">
        <span className="orv-contacts__spinner" aria-hidden="true" /> {t("contacts.loading")}
      </div>
    );
  else if (error && permissionStatus && permissionStatus !== "authorized")
    body = (
      <PermissionNotice
        feature="contacts"
        variant="panel"
        status={permissionStatus}
        onRequest={props.onRequestPermission}
        onOpenSettings={props.onOpenPermissionSettings}
      />
    );
  else if (error)
    body = (
      <div className="orv-contacts__state">
        <div className="orv-contacts__statetitle">{t("contacts.error.title")}</div>
        <div>{t("contacts.error.hint")}</div>
      </div>
    );
  else if (!contacts || contacts.length === 0)
    body = (
      <div className="orv-contacts__state">
        <div className="orv-contacts__statetitle">{t("contacts.empty.title")}</div>
        <div>{t("contacts.empty.desc")}</div>
      </div>
    );
  else
    body = (
      <div className="orv-contacts__main">
        <div className="orv-contacts__list">
          <input
            className="orv-contacts__search"
            type="search"
            placeholder={t("contacts.search")}
            aria-label={t("contacts.search")}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          {shown.length === 0 ? <div className="orv-contacts__none">{t("contacts.noResults")}</div> : null}
          <ul role="listbox">
            {shown.map((c) => (
              <li
                key={c.id}
                role="option"
                aria-selected={c.id === selected}
                className={`orv-contacts__row${c.id === selected ? " orv-contacts__row--selected" : ""}`}
                onClick={() => select(c.id)}
              >
                <ContactAvatar name={c.displayName} />
                <div className="orv-contacts__rowtext">
                  <div className="orv-contacts__rowname">{c.displayName || t("contacts.noName")}</div>
                  <div className="orv-contacts__rowsub">{secondLine(c)}</div>
                </div>
              </li>
            ))}
          </ul>
        </div>
        <div className="orv-contacts__pane">
          {!contact ? (
            <div className="orv-contacts__hint">{t("contacts.selectHint")}</div>
          ) : editing ? (
            <ContactForm
              key={contact.id}
              initial={formForEditing(editableForm(contact), t)}
              saving={props.saving}
              error={props.mutationError}
              onCancel={() => setEditing(false)}
              onSave={(form) => {
                props.onSaveContact(contact.id, formForSaving(form, t)).then(
                  () => setEditing(false),
                  () => {},
                );
              }}
            />
          ) : (
            <ContactView
              contact={contact}
              thumbUrl={props.detailThumbUrl}
              confirming={confirming}
              deleting={props.deleting}
              error={props.mutationError}
              onEdit={() => {
                setConfirming(false);
                setEditing(true);
              }}
              onAskDelete={() => setConfirming(true)}
              onCancelDelete={() => setConfirming(false)}
              onDelete={() => {
                props.onDeleteContact(contact.id).then(
                  () => {
                    setConfirming(false);
                    select(null);
                  },
                  () => {},
                );
              }}
            />
          )}
        </div>
      </div>
    );

  return (
    <aside className="orv-contacts" aria-label={t("contacts.title")}>
      <div className="orv-contacts__head">
        <h2>{t("contacts.title")}</h2>
        {listShown ? <span className="orv-contacts__count">{t("contacts.count", { n: String(contacts!.length) })}</span> : null}
        <button type="button" className="orv-contacts__close" onClick={onClose} title={t("common.close")} aria-label={t("common.close")}>
          ×
        </button>
      </div>
      {body}
    </aside>
  );
}
