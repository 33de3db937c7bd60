"use client";

// Tells that the keyring could not keep a credential (it stays for this session only).
import { useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import { credentialProblem, subscribeCredentials } from "@/lib/settings";

export function KeyringProblem({ isDesktop }: { isDesktop: boolean }) {
  const { t } = useI18n();
  const problem = useSyncExternalStore(subscribeCredentials, credentialProblem, credentialProblem);
  if (!problem || !isDesktop) return null;
  return (
    <p className="orv-settings__warn" role="status">
      {t("settings.keyring.unavailable", { reason: problem })}
    </p>
  );
}
