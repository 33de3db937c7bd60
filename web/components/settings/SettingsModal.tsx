"use client";

// The settings dialog: a tab per registered section, all mounted, the inactive ones hidden. The
// sections read and write the settings stores of the workspace it is given.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { settingsSections, type SettingsSection } from "@/lib/settings";
import { useRegistry } from "@/lib/workspace";

export interface SettingsModalProps {
  /** The main folder of the open workspace. */
  root: string;
  isDesktop: boolean;
  /** The section shown first (the first registered one when it is not there). */
  initialTab?: string;
  /** The sections to show; the registered ones unless given (tests). */
  sections?: readonly SettingsSection[];
  onClose(): void;
}

export function SettingsModal({ root, isDesktop, initialTab = "ai", sections, onClose }: SettingsModalProps) {
  const { t } = useI18n();
  const registered = useRegistry(settingsSections);
  const list = sections ?? registered;
  const [chosen, setTab] = useState<string>(initialTab);
  const tab = list.some((s) => s.id === chosen) ? chosen : (list[0]?.id ?? chosen);
  return (
    <div className="orv-settings__overlay" onClick={onClose}>
      <div
        className="orv-settings"
        role="dialog"
        aria-modal="true"
        aria-labelledby="orv-settings-title"
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === "Escape") onClose();
        }}
      >
        <header className="orv-settings__head">
          <h2 id="orv-settings-title">{t("settings.title")}</h2>
          <button type="button" className="orv-settings__close" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="orv-settings__body">
          <nav className="orv-settings__nav" aria-label={t("settings.nav.aria")}>
            {list.map(({ id, labelKey }) => (
              <button
                key={id}
                type="button"
                className={id === tab ? "orv-settings__tab orv-settings__tab--active" : "orv-settings__tab"}
                aria-current={id === tab ? "page" : undefined}
                data-tab={id}
                onClick={() => setTab(id)}
              >
                {t(labelKey)}
              </button>
            ))}
          </nav>
          <div className="orv-settings__content">
            {list.map(({ id, component: View }) => {
              return (
                <div
                  key={id}
                  className={id === tab ? "orv-settings__section" : "orv-settings__section orv-settings__section--hidden"}
                  aria-hidden={id !== tab}
                  data-section={id}
                >
                  <View root={root} isDesktop={isDesktop} goTo={setTab} />
                </div>
              );
            })}
          </div>
        </div>
        <footer className="orv-settings__foot">
          <button type="button" className="orv-settings__btn orv-settings__btn--primary" onClick={onClose}>
            {t("common.done")}
          </button>
        </footer>
      </div>
    </div>
  );
}
