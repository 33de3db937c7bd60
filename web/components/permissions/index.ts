// The permission views' public face.
export { PermissionNotice, type PermissionNoticeProps } from "./PermissionNotice";
