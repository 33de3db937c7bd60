// Where each feature's permission is read and asked for: the calendar and contacts clients
// provide theirs, so the permission hook names a feature, not a client.
import type { PermissionFeature, PermissionStatus } from "./status";

export interface PermissionSource {
  authorizationStatus(): Promise<PermissionStatus>;
  requestAccess(): Promise<PermissionStatus>;
  openSettings(): Promise<void>;
}

const sources = new Map<PermissionFeature, PermissionSource>();

export function providePermission(feature: PermissionFeature, source: PermissionSource): void {
  sources.set(feature, source);
}

export function permissionSource(feature: PermissionFeature): PermissionSource {
  const s = sources.get(feature);
  if (!s) throw new Error(`No permission source for ${feature}`);
  return s;
}
