import { describe, expect, it } from "vitest";

import type { ScanEntry } from "../api/types";
import { buildLinkIndex, scanLinkIndex } from "./linkIndex";

const entry = (relPath: string, text: string): ScanEntry => ({
  relPath,
  name: relPath.slice(relPath.lastIndexOf("/") + 1).replace(/\.md$/, ""),
  modifiedMs: 1,
  downloaded: true,
  text,
});

describe("the index from a streamed scan", () => {
  const notes = [
    entry("A.md", "---\ntitle: Alpha\n---\n\nSee [[B]] and [[Gamma]]\n"),
    entry("B.md", "Back to [[Alpha]]\n"),
    entry("Sub/C.md", "---\ntitle: Gamma\nsecret: v1\n---\n\nciphertext [[A]]\n"),
  ];

  it("is the index of the whole scan, whether the notes come through the callback, in the answer or both", async () => {
    const whole = buildLinkIndex(notes);
    const streamed = await scanLinkIndex(async (onEntries) => {
      onEntries(notes.slice(0, 1));
      onEntries(notes.slice(1, 2));
      return notes.slice(2);
    });
    const answered = await scanLinkIndex(async () => notes);
    expect(streamed).toEqual(whole);
    expect(answered).toEqual(whole);
    // links that resolve to notes of a later batch, and a secret note without text or links
    expect(whole.backlinks).toEqual({ "B.md": ["A.md"], "Sub/C.md": ["A.md"], "A.md": ["B.md"] });
    expect(whole.notes["Sub/C.md"]).toMatchObject({ title: "Gamma", text: "", outgoing: [] });
  });
});
