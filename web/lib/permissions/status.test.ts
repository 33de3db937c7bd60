import { describe, expect, it } from "vitest";

import { permissionNoticeText, readPermissionStatus } from "./status";

describe("permission statuses", () => {
  it.each([
    ["authorized", "authorized"],
    [{ status: "denied" }, "denied"],
    ["restricted", "restricted"],
    ["unsupported", "unsupported"],
    ["granted", "notDetermined"],
    [null, "notDetermined"],
    [3, "notDetermined"],
  ])("%j reads as %s", (raw, want) => expect(readPermissionStatus(raw)).toBe(want));

  it.each([
    ["notDetermined", "permission.notDetermined.title", "permission.notDetermined.desc", "request"],
    ["restricted", "permission.restricted.title", "permission.restricted.desc", "openSettings"],
    ["denied", "permission.denied.title", "permission.denied.desc", "openSettings"],
    ["unsupported", "permission.denied.title", "permission.denied.desc", null],
    ["authorized", "permission.denied.title", "permission.denied.desc", null],
  ] as const)("%s", (status, titleKey, descKey, action) => expect(permissionNoticeText(status)).toEqual({ titleKey, descKey, action }));
});
