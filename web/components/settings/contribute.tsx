// What the settings subsystem contributes to the frame: the activity bar's settings button, the
// action that opens the dialog, the body panel that holds it (the dialog floats over the window),
// and the AI settings as getting started reads them.
import { openSettings, provideAiToOnboarding } from "@/lib/settings";
import { registerAction, registerActivityEntry, registerBodyPanel } from "@/lib/workspace";

import { SettingsHost } from "./SettingsHost";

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
  ];
  return () => offs.forEach((off) => off());
}
