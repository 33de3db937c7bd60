// The permission hook of a personal-data feature: its status (absent until the first answer), a
// refresh, a request and the way to its settings. A failing refresh or request reads as
// "notDetermined"; a failing openSettings is ignored.
import { useCallback, useState } from "react";

import { permissionSource } from "./sources";
import type { PermissionFeature, PermissionStatus } from "./status";

export interface Permission {
  status: PermissionStatus | undefined;
  refresh(): Promise<PermissionStatus>;
  request(): Promise<PermissionStatus>;
  openSettings(): Promise<void>;
}

export function usePermission(feature: PermissionFeature): Permission {
  const [status, setStatus] = useState<PermissionStatus | undefined>(undefined);
  const settle = useCallback(async (ask: () => Promise<PermissionStatus>) => {
    let next: PermissionStatus;
    try {
      next = await ask();
    } catch {
      next = "notDetermined";
    }
    setStatus(next);
    return next;
  }, []);
  const refresh = useCallback(() => settle(() => permissionSource(feature).authorizationStatus()), [feature, settle]);
  const request = useCallback(() => settle(() => permissionSource(feature).requestAccess()), [feature, settle]);
  const openSettings = useCallback(async () => {
    try {
      await permissionSource(feature).openSettings();
    } catch {
      // nothing to show: the settings simply did not open
    }
  }, [feature]);
  return { status, refresh, request, openSettings };
}
