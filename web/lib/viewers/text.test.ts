import { describe, expect, it } from "vitest";

import { keepLineEnds } from "./text";

describe("keeping a file's line ends through a text area", () => {
  it.each([
    // [before, edited (LF only), saved]
    ["a,b\r\n1,2\r\n", "a,b\n1,3\n", "a,b\r\n1,3\r\n"],
    ["a,b\r\n1,2\r\n", "a,b\n1,2\n3,4\n", "a,b\r\n1,2\r\n3,4\r\n"], // a line added takes the file's end
    ["a,b\r\n1,2", "a,b\n1,2\n3", "a,b\r\n1,2\r\n3"], // no end after the last line, as before
    ["a\r\nb\nc\r\n", "a\nb\nC\n", "a\r\nb\nC\r\n"], // mixed ends: untouched lines keep theirs
    ["a\rb\r", "a\nx\n", "a\rx\r"], // old Mac ends
    ["a\nb\n", "a\nc\n", "a\nc\n"], // LF files come back as typed
    ["a\r\n", "", ""],
  ])("%j edited to %j saves %j", (before, edited, saved) => {
    expect(keepLineEnds(before, edited)).toBe(saved);
  });
});
