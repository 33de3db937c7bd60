// The permission statuses the personal-data views read, and what the notice shows for each.
export type PermissionStatus = "notDetermined" | "restricted" | "denied" | "authorized" | "unsupported";
export type PermissionFeature = "calendar" | "contacts";

const STATUSES: readonly PermissionStatus[] = ["notDetermined", "restricted", "denied", "authorized", "unsupported"];

/** A back-end answer as a status (the bare token or `{status}`); anything else reads as "notDetermined". */
export function readPermissionStatus(raw: unknown): PermissionStatus {
  const v = raw !== null && typeof raw === "object" ? (raw as { status?: unknown }).status : raw;
  return typeof v === "string" && (STATUSES as readonly string[]).includes(v) ? (v as PermissionStatus) : "notDetermined";
}

export interface PermissionNoticeText {
  titleKey: string;
  descKey: string;
  /** Which button the notice offers, if any. */
  action: "request" | "openSettings" | null;
}

/** The notice's texts and button for a status. */
export function permissionNoticeText(status: PermissionStatus): PermissionNoticeText {
  if (status === "notDetermined") return { titleKey: "permission.notDetermined.title", descKey: "permission.notDetermined.desc", action: "request" };
  if (status === "restricted") return { titleKey: "permission.restricted.title", descKey: "permission.restricted.desc", action: "openSettings" };
  return { titleKey: "permission.denied.title", descKey: "permission.denied.desc", action: status === "denied" ? "openSettings" : null };
}
