import { describe, expect, it } from "vitest";

import { checkSourceRange, rewriteSelection } from "./markdownAnnotate";

describe("a range of the Markdown to rewrite", () => {
  const text = "# A\n\n   \n\nPara";
  it.each([
    ["a range with text", { start: 0, end: 3 }, { start: 0, end: 3 }],
    ["a blank range", { start: 4, end: 9 }, { refused: "file.annotate.emptySelection" }],
    ["a range past the end (the text got shorter)", { start: 10, end: 40 }, { refused: "file.annotate.selectionInvalid" }],
    ["an empty range", { start: 3, end: 3 }, { refused: "file.annotate.selectionInvalid" }],
  ])("%s", (_case, range, expected) => {
    expect(checkSourceRange(range, text)).toEqual(expected);
  });

  it("passes the range collapsed, cut to 200 characters (not halfway into a character)", () => {
    expect(rewriteSelection("  a\n\n b\tc ")).toBe("a b c");
    expect(rewriteSelection("😀".repeat(201))).toBe("😀".repeat(200));
  });
});
