// The personal-data permissions' public face: statuses, the notice's table and the hook.
export { permissionSource, providePermission, type PermissionSource } from "./sources";
export { permissionNoticeText, readPermissionStatus, type PermissionFeature, type PermissionNoticeText, type PermissionStatus } from "./status";
export { usePermission, type Permission } from "./usePermission";
