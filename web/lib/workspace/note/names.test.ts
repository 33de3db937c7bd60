import { describe, expect, it } from "vitest";

import { cleanTitle, noteCandidatePath, noteStem } from "./names";

describe("clean title", () => {
  it.each([
    ["  a/b:c  ", "abc"],
    ["???", "Untitled"],
    ["", "Untitled"],
    ["a   b\t\nc", "a b c"],
    ["a / b", "a b"],
    ['<x>|"y"*\\', "xy"],
    ["회의 メモ", "회의 メモ"],
  ])("%j gives %j", (text, title) => {
    expect(cleanTitle(text)).toBe(title);
  });
});

describe("note stem", () => {
  it.each([
    ["Plans/Q3.md", "Q3"],
    ["A/B.MD", "B"],
    ["x.md.md", "x.md"],
    ["Top.md", "Top"],
    ["dir/notes", "notes"],
  ])("%j has the stem %j", (relPath, stem) => {
    expect(noteStem(relPath)).toBe(stem);
  });
});

describe("candidate paths of a new note", () => {
  it.each([
    ["Projects/Alpha.md", "Beta", 1, "Projects/Alpha/Beta.md"],
    ["A/B.MD", "x", 1, "A/B/x.md"],
    ["Projects", "Beta", 3, "Projects/Beta 3.md"],
    ["", "Untitled", 2, "Untitled 2.md"],
    [null, " a:b ", 1, "ab.md"],
    ["Notes/", "x", 2, "Notes/x 2.md"],
  ])("under %j, %j number %i is %j", (parent, title, n, path) => {
    expect(noteCandidatePath(parent, title, n)).toBe(path);
  });
});
