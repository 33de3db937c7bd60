// Whether a background job may read the reminders and the calendar without asking: on the desktop
// only when the user already allowed it (a background job never raises the consent question);
// elsewhere the stores answer for themselves.
import { invoke, isDesktop } from "@/lib/client";

export interface BackgroundAccess {
  reminders: boolean;
  calendar: boolean;
}

export async function backgroundAccess(): Promise<BackgroundAccess> {
  if (!isDesktop()) return { reminders: true, calendar: true };
  try {
    const consents = (await invoke("privacy_consent_status", {})) as Record<string, unknown> | null;
    return { reminders: consents?.reminders === "authorized", calendar: consents?.calendar === "authorized" };
  } catch {
    return { reminders: false, calendar: false };
  }
}
