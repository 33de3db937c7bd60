// What getting started reads and changes of the AI settings, given to it by their owner.
import { subscribeStoreChange } from "@/lib/client";
import { provideOnboardingAi } from "@/lib/onboarding";

import { ensureCliAgentProfiles, isCliProvider, isUsableProfile, providerInfo, selectedProfile, updateSelected } from "./aiSettings";
import { subscribeCredentials } from "./credentials";
import { openSettings } from "./dialog";
import { readAiSettings, SETTINGS_APPLIED, SETTINGS_CHANGED, writeAiSettings } from "./stores";

/** Hands the AI settings to getting started; answers the function that takes them back. */
export function provideAiToOnboarding(): () => void {
  return provideOnboardingAi({
    selectedProfile(root) {
      const p = selectedProfile(readAiSettings(root));
      return { provider: p.provider ?? "", apiKey: p.apiKey, label: p.provider ? providerInfo(p.provider).label : "" };
    },
    subscribe(root, onChange) {
      const offs = [
        subscribeStoreChange(SETTINGS_CHANGED, root, onChange),
        subscribeStoreChange(SETTINGS_APPLIED, root, onChange),
        subscribeCredentials(onChange),
      ];
      return () => offs.forEach((off) => off());
    },
    ensureCliAgentProfiles(root, detected) {
      const current = readAiSettings(root);
      const next = ensureCliAgentProfiles(current, detected);
      if (next !== current) writeAiSettings(root, next);
    },
    setCliProvider(root, provider) {
      writeAiSettings(root, updateSelected(readAiSettings(root), { provider, apiKey: "", model: "" }));
    },
    ontologyReady: (root) => readAiSettings(root).profiles.some((p) => isUsableProfile(p) && !isCliProvider(p.provider)),
    openSettings: () => openSettings("ai"),
  });
}
