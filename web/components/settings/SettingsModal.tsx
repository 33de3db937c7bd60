"use client";

// The settings dialog: nine tabs, all mounted, the inactive ones hidden. It reads and writes the
// settings stores of the workspace it is given.
import { type ReactNode, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { SETTINGS_TABS, type SettingsTab } from "@/lib/settings";

import { AiTab } from "./AiTab";
import { LocalTab, TranscribeTab } from "./ModelTabs";
import { NotifyTab } from "./NotifyTab";
import { AttachmentsTab, AutomationTab, DevTab, InterfaceTab, LanguageTab } from "./WorkspaceTabs";

export interface SettingsModalProps {
  /** The main folder of the open workspace. */
  root: string;
  isDesktop: boolean;
  initialTab?: SettingsTab;
  onClose(): void;
}

export interface TabProps {
  root: string;
  isDesktop: boolean;
  goTo(tab: SettingsTab): void;
}

const VIEWS: Record<SettingsTab, (p: TabProps) => ReactNode> = {
  ai: AiTab,
  local: LocalTab,
  transcribe: TranscribeTab,
  automation: AutomationTab,
  notify: NotifyTab,
  attachments: AttachmentsTab,
  interface: InterfaceTab,
  language: LanguageTab,
  dev: DevTab,
};

export function SettingsModal({ root, isDesktop, initialTab = "ai", onClose }: SettingsModalProps) {
  const { t } = useI18n();
  const [tab, setTab] = useState<SettingsTab>(initialTab);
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
            {SETTINGS_TABS.map((id) => (
              <button
                key={id}
                type="button"
                className={id === tab ? "orv-settings__tab orv-settings__tab--active" : "orv-settings__tab"}
                aria-current={id === tab ? "page" : undefined}
                data-tab={id}
                onClick={() => setTab(id)}
              >
                {t(`settings.tab.${id}`)}
              </button>
            ))}
          </nav>
          <div className="orv-settings__content">
            {SETTINGS_TABS.map((id) => {
              const View = VIEWS[id];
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
