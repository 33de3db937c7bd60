"use client";

// The privacy tab: the five kinds of personal data with their consent, each with Allow, Deny and
// Ask again (an entry the admin policy restricts is locked).
import { useEffect, useRef, useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import {
  type Consents,
  PRIVACY_ENTRIES,
  type PermissionToken,
  type PrivacyEntry,
  readConsents,
  setConsent,
  takeFocusedPrivacyEntry,
  type TabProps,
} from "@/lib/settings";

import { Section } from "./parts";

const CHOICES = [
  { status: "authorized", key: "settings.privacy.allow" },
  { status: "denied", key: "settings.privacy.deny" },
  { status: "notDetermined", key: "settings.privacy.askAgain" },
] as const;

export function PrivacyTab({ isDesktop }: TabProps) {
  const { t } = useI18n();
  const [consents, setConsents] = useState<Consents | null>(null);
  const [error, setError] = useState<string | null>(null);
  const focus = useRef<PrivacyEntry | null>(takeFocusedPrivacyEntry());
  const rows = useRef(new Map<PrivacyEntry, HTMLElement>());

  useEffect(() => {
    if (!isDesktop) return;
    readConsents().then(setConsents, (e) => setError(errorText(e)));
  }, [isDesktop]);

  useEffect(() => {
    if (!consents || !focus.current) return;
    const row = rows.current.get(focus.current);
    focus.current = null;
    row?.scrollIntoView?.({ block: "nearest" });
    row?.querySelector<HTMLButtonElement>("button:not([disabled])")?.focus();
  }, [consents]);

  const choose = async (entry: PrivacyEntry, status: Exclude<PermissionToken, "restricted">) => {
    setError(null);
    try {
      const next = await setConsent(entry, status);
      setConsents((c) => (c ? { ...c, [entry]: next } : c));
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <Section title={t("settings.privacy.title")} hint={t("settings.privacy.hint")}>
      {!isDesktop && <p className="orv-settings__hint">{t("settings.privacy.desktopOnly")}</p>}
      {error && (
        <p className="orv-settings__warn" role="alert">
          {error}
        </p>
      )}
      {isDesktop && consents && (
        <ul className="orv-settings__privacy" aria-label={t("settings.privacy.title")}>
          {PRIVACY_ENTRIES.map((entry) => {
            const status = consents[entry];
            const locked = status === "restricted";
            return (
              <li
                key={entry}
                data-entry={entry}
                data-status={status}
                className="orv-settings__row"
                ref={(el) => void (el ? rows.current.set(entry, el) : rows.current.delete(entry))}
              >
                <span className="orv-settings__privacy-name">{t(`settings.privacy.entry.${entry}`)}</span>
                <span className="orv-settings__privacy-status" role="status">
                  {t(`settings.privacy.status.${status}`)}
                </span>
                {CHOICES.map((c) => (
                  <button
                    key={c.status}
                    type="button"
                    className="orv-settings__btn"
                    disabled={locked || status === c.status}
                    aria-pressed={status === c.status}
                    onClick={() => void choose(entry, c.status)}
                  >
                    {t(c.key)}
                  </button>
                ))}
              </li>
            );
          })}
        </ul>
      )}
    </Section>
  );
}
