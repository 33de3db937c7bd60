// The set-up dialog's check of the two password entries.
import { describe, expect, it } from "vitest";

import { setupPasswordError } from "./setup";

describe("the set-up dialog's password check", () => {
  it.each([
    ["abc", "abc", "secret.setup.errorTooShort"],
    ["abcd", "abcd", null],
    ["🔒🔒🔒", "🔒🔒🔒", "secret.setup.errorTooShort"],
    ["abcd", "abce", "secret.setup.errorMismatch"],
    ["abc", "abcd", "secret.setup.errorTooShort"],
  ])("%s / %s gives %s", (password, confirm, error) => {
    expect(setupPasswordError(password, confirm)).toBe(error);
  });
});
