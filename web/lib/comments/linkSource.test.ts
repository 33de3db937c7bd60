import { afterEach, describe, expect, it } from "vitest";

import { buildLinkIndex, registerLinkTextSource, withLinkTexts } from "@/lib/workspace";

import { commentLinkSource, commentNoteTexts } from "./linkSource";
import { commentsKey } from "./store";

const note = (relPath: string, text: string) => ({ relPath, name: relPath.replace(/\.md$/, ""), modifiedMs: 0, downloaded: true, text });
const on = (relPath: string, body: string, root = "/ws/") => ({ target: { kind: "file", root, relPath }, body });

describe("comments as a source of the link index", () => {
  afterEach(() => localStorage.clear());

  it("read the comments on notes of the root from every workspace's list, and nothing else", () => {
    localStorage.setItem(commentsKey("/ws"), JSON.stringify([on("A.md", "[[C]]"), on("B.md", "[[C]]", "/other"), { target: { kind: "reminder" }, body: "[[C]]" }]));
    localStorage.setItem(commentsKey("/main"), JSON.stringify([on("B.md", "[[A]]", "/ws")]));
    localStorage.setItem(commentsKey("/broken"), "{not json");
    localStorage.setItem("orvane:other", JSON.stringify([on("C.md", "[[A]]")]));
    expect(commentNoteTexts("/ws").sort((a, b) => a.relPath.localeCompare(b.relPath))).toEqual([
      { relPath: "A.md", body: "[[C]]" },
      { relPath: "B.md", body: "[[A]]" },
    ]);
  });

  it("give the index the links of comments, marked as from a comment, once registered", () => {
    localStorage.setItem(commentsKey("/ws"), JSON.stringify([on("A.md", "see [[C]]"), on("B.md", "[[C]]", "/other")]));
    const base = buildLinkIndex([note("A.md", "[[B]]"), note("B.md", ""), note("C.md", "")]);
    expect(withLinkTexts(base, "/ws")).toBe(base);
    const off = registerLinkTextSource(commentLinkSource);
    try {
      const next = withLinkTexts(base, "/ws");
      expect(next.notes["A.md"].outgoing.map((l) => [l.relPath, l.via])).toEqual([
        ["B.md", undefined],
        ["C.md", "comment"],
      ]);
      expect(next.backlinks).toEqual({ "B.md": ["A.md"], "C.md": ["A.md"] });
    } finally {
      off();
    }
  });
});
