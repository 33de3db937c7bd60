"use client";
// The mail accounts' settings: each account a Maildir folder with its name, the user's full name
// and addresses; the desktop's mail identities offered with one click; the list saved whole.
import { useEffect, useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import {
  accountFromOffer,
  blankAccount,
  mailKeys,
  pickMaildirFolder,
  readMailSettings,
  saveMailSettings,
  splitAddresses,
  type MailAccountSetting,
  type MailIdentityOffer,
} from "@/lib/mail";
import type { SettingsTabProps } from "@/lib/settings";
import { useQueryClient } from "@tanstack/react-query";

/** An account as edited: its addresses as one text. */
type Row = MailAccountSetting & { addressText: string };
const rowOf = (a: MailAccountSetting): Row => ({ ...a, addressText: a.emailAddresses.join(", ") });
const settingOf = ({ addressText, ...a }: Row): MailAccountSetting => ({ ...a, emailAddresses: splitAddresses(addressText) });

export function MailAccountsSection({ isDesktop }: SettingsTabProps) {
  const { t } = useI18n();
  const queries = useQueryClient();
  const [rows, setRows] = useState<Row[] | null>(null);
  const [offered, setOffered] = useState<MailIdentityOffer[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!isDesktop) return;
    readMailSettings().then(
      (s) => {
        setRows(s.accounts.map(rowOf));
        setOffered(s.offered);
      },
      (e) => setError(errorText(e)),
    );
  }, [isDesktop]);

  const edit = (i: number, change: Partial<Row>) => {
    setSaved(false);
    setRows((r) => r && r.map((row, j) => (j === i ? { ...row, ...change } : row)));
  };
  const save = async () => {
    if (!rows) return;
    setError(null);
    setSaving(true);
    try {
      const stored = await saveMailSettings(rows.map(settingOf));
      setRows(stored.map(rowOf));
      setOffered((o) => o.filter((x) => !stored.some((a) => a.id === x.id || a.emailAddresses.includes(x.address))));
      setSaved(true);
      void queries.invalidateQueries({ queryKey: mailKeys.all });
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  const pick = async (i: number) => {
    try {
      const folder = await pickMaildirFolder(t("mail.settings.maildir"));
      if (folder) edit(i, { maildir: folder });
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <section className="orv-settings__group orv-mail-settings">
      <h3 className="orv-settings__group-title">{t("mail.settings.title")}</h3>
      <p className="orv-settings__hint">{t("mail.settings.hint")}</p>
      {!isDesktop && <p className="orv-settings__hint">{t("mail.desktopOnly.desc")}</p>}
      {error && (
        <p className="orv-settings__warn" role="alert">
          {error}
        </p>
      )}
      {rows && (
        <>
          {rows.length === 0 && <p className="orv-settings__hint">{t("mail.settings.none")}</p>}
          <ul className="orv-mail-settings__accounts">
            {rows.map((row, i) => (
              <li key={row.id} className="orv-mail-settings__account" data-account={row.id}>
                <label className="orv-settings__field">
                  <span className="orv-settings__label">{t("mail.settings.name")}</span>
                  <input name="name" value={row.name} onChange={(e) => edit(i, { name: e.target.value })} />
                </label>
                <label className="orv-settings__field">
                  <span className="orv-settings__label">{t("mail.settings.fullName")}</span>
                  <input name="fullName" value={row.fullName} onChange={(e) => edit(i, { fullName: e.target.value })} />
                </label>
                <label className="orv-settings__field">
                  <span className="orv-settings__label">{t("mail.settings.addresses")}</span>
                  <input name="addresses" value={row.addressText} onChange={(e) => edit(i, { addressText: e.target.value })} />
                </label>
                <div className="orv-settings__field">
                  <span className="orv-settings__label">{t("mail.settings.maildir")}</span>
                  <span className="orv-settings__row">
                    <input
                      name="maildir"
                      aria-label={t("mail.settings.maildir")}
                      value={row.maildir}
                      onChange={(e) => edit(i, { maildir: e.target.value })}
                    />
                    <button type="button" className="orv-settings__btn" onClick={() => void pick(i)}>
                      {t("mail.settings.choose")}
                    </button>
                  </span>
                </div>
                <span className="orv-settings__row">
                  <label className="orv-settings__switch">
                    <input type="checkbox" name="enabled" checked={row.enabled} onChange={(e) => edit(i, { enabled: e.target.checked })} />
                    <span>{t("mail.settings.enabled")}</span>
                  </label>
                  <button type="button" className="orv-settings__btn" onClick={() => setRows((r) => r && r.filter((_, j) => j !== i))}>
                    {t("common.remove")}
                  </button>
                </span>
              </li>
            ))}
          </ul>
          {offered.length > 0 && (
            <div className="orv-mail-settings__offers">
              <p className="orv-settings__hint">{t("mail.settings.offered")}</p>
              {offered.map((o) => (
                <button
                  key={o.id}
                  type="button"
                  className="orv-settings__btn"
                  data-offer={o.id}
                  onClick={() => {
                    setSaved(false);
                    setRows((r) => [...(r ?? []), rowOf(accountFromOffer(o))]);
                    setOffered((list) => list.filter((x) => x.id !== o.id));
                  }}
                >
                  {t("mail.settings.addOffer", { name: o.name || o.address, address: o.address })}
                </button>
              ))}
            </div>
          )}
          <span className="orv-settings__row">
            <button type="button" className="orv-settings__btn" onClick={() => setRows((r) => [...(r ?? []), rowOf(blankAccount())])}>
              {t("mail.settings.add")}
            </button>
            <button type="button" className="orv-settings__btn orv-settings__btn--primary" disabled={saving} onClick={() => void save()}>
              {t("common.save")}
            </button>
            {saved && <span role="status">{t("mail.settings.saved")}</span>}
          </span>
        </>
      )}
    </section>
  );
}
