import { describe, expect, it } from "vitest";

import { aiBoxPosition, quotedSelection } from "./aiBox";

describe("AI edit box", () => {
  const win = { width: 1000, height: 800 };
  it.each([
    [{ left: 100, top: 100, bottom: 120 }, 200, { left: 100, top: 128 }], // below
    [{ left: 900, top: 700, bottom: 720 }, 200, { left: 652, top: 492 }], // above, clamped to the right
    [{ left: 2, top: 100, bottom: 700 }, 200, { left: 8, top: 592 }], // neither: clamped
    [null, 200, { left: 330, top: 120 }],
  ])("placed for %j", (rect, height, expected) => expect(aiBoxPosition(rect, height, win)).toEqual(expected));

  it("quotes the selection, cut to 40 characters", () => {
    expect(quotedSelection("  hi ")).toBe("“hi”");
    expect(quotedSelection("x".repeat(41))).toBe(`“${"x".repeat(40)}…”`);
    expect(quotedSelection(" ")).toBe("");
  });
});
