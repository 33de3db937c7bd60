import { describe, expect, it } from "vitest";

import { normalizeRoot, referenceKey } from "./paths";

describe("normalised roots and reference keys", () => {
  it.each([
    ["/home/u/Notes/", "/home/u/Notes"],
    ["/home/u/Notes\\/", "/home/u/Notes"],
    ["/home/u/Cafe\u0301", "/home/u/Caf\u00e9"],
    ["/home/u/notes", "/home/u/notes"],
  ])("%j normalises to %j", (root, normalised) => {
    expect(normalizeRoot(root)).toBe(normalised);
  });

  it("keeps case apart, as the file system does", () => {
    expect(normalizeRoot("/home/u/Notes")).not.toBe(normalizeRoot("/home/u/notes"));
    expect(referenceKey("/w/", "\\Dir\\A.md")).toBe("/w\u0000Dir/A.md");
    expect(referenceKey("/w", "a.md")).not.toBe(referenceKey("/w", "A.md"));
  });
});
