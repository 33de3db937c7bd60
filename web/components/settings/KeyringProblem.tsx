"use client";

// Tells that the keyring could not keep a credential (it stays for this session only): one
// sentence in the interface's language; the back end's own reason is left to the tooltip.
import { useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import { credentialProblem, subscribeCredentials } from "@/lib/settings";

/** How the back end's credential commands begin their answer when there is no Secret Service. */
const NO_KEYRING = "no keyring available (Secret Service)";

export function KeyringProblem({ isDesktop }: { isDesktop: boolean }) {
  const { t } = useI18n();
  const problem = useSyncExternalStore(subscribeCredentials, credentialProblem, credentialProblem);
  if (!problem || !isDesktop) return null;
  const text = problem.startsWith(NO_KEYRING) ? t("settings.keyring.unavailable") : t("settings.keyring.failed");
  return (
    <p className="orv-settings__warn" role="status" title={problem}>
      {text}
    </p>
  );
}
