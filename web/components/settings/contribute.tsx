// What the settings subsystem contributes to the frame: the activity bar's settings button, the
// action that opens the dialog, the body panel that holds it (the dialog floats over the window),
// the AI settings as getting started reads them, and the dialog's own sections.
import { listenScoped } from "@/lib/client";
import {
  OPEN_PRIVACY_EVENT,
  openPrivacySettings,
  openSettings,
  provideAiToOnboarding,
  registerSettingsSection,
  type SettingsSection,
} from "@/lib/settings";
import { registerAction, registerActivityEntry, registerBodyPanel } from "@/lib/workspace";

import { AiTab } from "./AiTab";
import { NotifyTab } from "./NotifyTab";
import { PrivacyTab } from "./PrivacyTab";
import { SettingsHost } from "./SettingsHost";
import { AutomationTab, DevTab, InterfaceTab, LanguageTab } from "./WorkspaceTabs";

/**
 * The dialog's own sections; a feature adds its own from its folder (the local models, order 20;
 * transcription, 30; the editor's attachments, 60).
 */
const SECTIONS: readonly SettingsSection[] = [
  { id: "ai", labelKey: "settings.tab.ai", order: 10, component: AiTab },
  { id: "automation", labelKey: "settings.tab.automation", order: 40, component: AutomationTab },
  { id: "notify", labelKey: "settings.tab.notify", order: 50, component: NotifyTab },
  { id: "privacy", labelKey: "settings.tab.privacy", order: 55, component: PrivacyTab },
  { id: "interface", labelKey: "settings.tab.interface", order: 70, component: InterfaceTab },
  { id: "language", labelKey: "settings.tab.language", order: 80, component: LanguageTab },
  { id: "dev", labelKey: "settings.tab.dev", order: 90, component: DevTab },
];

function GearIcon() {
  return (
    <>
      <circle cx="10" cy="10" r="2.6" />
      <path d="M10 2.5v2M10 15.5v2M2.5 10h2M15.5 10h2M4.7 4.7l1.4 1.4M13.9 13.9l1.4 1.4M4.7 15.3l1.4-1.4M13.9 6.1l1.4-1.4" strokeLinecap="round" />
    </>
  );
}

/** Registers the settings entry, action and panel; answers the function that takes them out. */
export function contributeSettings(): () => void {
  const offs = [
    registerActivityEntry({
      id: "settings",
      group: "bottom",
      order: 10,
      labelKey: "workspace.rail.settings",
      Icon: GearIcon,
      run: () => openSettings(),
    }),
    registerAction({ id: "settings.open", labelKey: "settings.title", run: () => openSettings() }),
    registerBodyPanel({ id: "settings", order: 100, component: SettingsHost }),
    provideAiToOnboarding(),
    ...SECTIONS.map(registerSettingsSection),
    // The back end opens the privacy tab at an entry (the App Management alert, `open_privacy_settings`).
    listenScoped<{ pane?: unknown } | null>(OPEN_PRIVACY_EVENT, (payload) => openPrivacySettings(payload?.pane)),
  ];
  return () => offs.forEach((off) => off());
}
