// The privacy settings: the application's own consent for each kind of personal data (kept by the
// back end in its data folder; an admin policy can make an entry "restricted"), and the event by
// which the back end opens them at one entry.
import { invoke, isDesktop } from "@/lib/client";

import { openSettings } from "./dialog";

export const PRIVACY_ENTRIES = ["calendar", "contacts", "reminders", "automation", "appManagement"] as const;
export type PrivacyEntry = (typeof PRIVACY_ENTRIES)[number];
export type PermissionToken = "authorized" | "denied" | "notDetermined" | "restricted";
export type Consents = Record<PrivacyEntry, PermissionToken>;

/** The back end's "open the privacy settings at this pane" event, payload `{ pane }`. */
export const OPEN_PRIVACY_EVENT = "settings://open-privacy";

const PANES: Readonly<Record<string, PrivacyEntry>> = {
  contacts: "contacts",
  calendars: "calendar",
  reminders: "reminders",
  automation: "automation",
  appManagement: "appManagement",
};

/** The entry a pane of `open_privacy_settings` names (exactly), or null. */
export function entryOfPane(pane: unknown): PrivacyEntry | null {
  return typeof pane === "string" && Object.hasOwn(PANES, pane) ? PANES[pane] : null;
}

let focused: PrivacyEntry | null = null;

/** Opens the settings on the privacy tab, at the pane's entry when it names one. */
export function openPrivacySettings(pane?: unknown): void {
  focused = entryOfPane(pane);
  openSettings("privacy");
}

/** The entry the tab should show first, taken once. */
export function takeFocusedPrivacyEntry(): PrivacyEntry | null {
  const entry = focused;
  focused = null;
  return entry;
}

export async function readConsents(): Promise<Consents | null> {
  if (!isDesktop()) return null;
  return invoke<Consents>("privacy_consent_status");
}

/** Allow ("authorized"), deny ("denied") or ask again ("notDetermined"); answers the new status. */
export async function setConsent(entry: PrivacyEntry, status: Exclude<PermissionToken, "restricted">): Promise<PermissionToken> {
  return invoke<PermissionToken>("privacy_consent_set", { service: entry, status });
}
