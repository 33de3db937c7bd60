import { describe, expect, it } from "vitest";

import { editedWhen, wordCount } from "./pageMenu";

describe("the page menu's footer", () => {
  it.each([
    ["", 0],
    ["one", 1],
    ["  two\twords\n", 2],
    ["# Title\n\n- a list item\n\n| a | b |", 11],
    ["\u3053\u3093\u306b\u3061\u306f \u4e16\u754c", 2],
  ])("counts the white-space separated words of %j as %i", (body, count) => {
    expect(wordCount(body)).toBe(count);
  });

  it("gives the updated time in the short local form of the language, and nothing for a missing or broken time", () => {
    const at = "2026-03-05T14:07:00.000Z";
    const local = new Date(at);
    const en = editedWhen(at, "en")!;
    expect(en).toContain("Mar");
    expect(en).toContain(String(local.getFullYear()));
    expect(en).toContain(String(local.getMinutes()).padStart(2, "0"));
    expect(editedWhen(at, "ko")).toContain("3월");
    expect([editedWhen("", "en"), editedWhen(undefined, "en"), editedWhen("yesterday", "en")]).toEqual([null, null, null]);
  });
});
