import { describe, expect, it } from "vitest";

import { bareUrlOf, fnv1a, followKeyLabel, imageEmbedsIn, isAudioHref, mermaidWidgetKey, wikiLinksIn, wikiSuggestions } from "./embeds";

describe("what the editor's live elements read", () => {
  it.each([
    ["[[a|b]]", [{ target: "a", label: "b" }]],
    [
      "[[ Note ]] and [[x#Part|see]]",
      [
        { target: "Note", label: " Note " },
        { target: "x#Part", label: "see" },
      ],
    ],
    ["[[a|]]", [{ target: "a", label: "" }]],
    ["![[pic.png]] is an embed", []],
    ["[[]] and [[  ]] are empty", []],
    ["[[broken\nline]]", []],
  ])("wiki links in %j", (text, want) => {
    expect(wikiLinksIn(text).map((m) => ({ target: m.target, label: text.slice(m.labelFrom, m.labelTo) }))).toEqual(want);
  });

  it("image embeds: image names only, with or without a size part", () => {
    expect(imageEmbedsIn("![[a.png]] ![[ b.JPG |200]] ![[doc.pdf]] ![[x.png|]] [[c.png]]").map((m) => m.name)).toEqual(["a.png", "b.JPG", "x.png"]);
  });

  it.each([
    ["  https://example.com/a?b=1 ", "https://example.com/a?b=1"],
    ["see https://example.com", null],
    ["ftp://example.com", null],
  ])("bare address of %j", (text, want) => expect(bareUrlOf(text)).toBe(want));

  it("audio links by the path's extension", () => {
    expect(["a.m4a", "dir/b.MP3?x=1", "c.wav#t", "d.png", ""].map(isAudioHref)).toEqual([true, true, true, false, false]);
  });

  it("FNV-1a with the published basis and prime; diagram keys in base 36", () => {
    expect([fnv1a(""), fnv1a("a"), fnv1a("foobar")]).toEqual([0x811c9dc5, 0xe40c292c, 0xbf9cf968]);
    expect(mermaidWidgetKey("a", 2)).toBe(`mermaid:1:${(0xe40c292c).toString(36)}:2`);
  });

  it("follows with ⌘ on Apple platforms, Ctrl elsewhere", () => {
    expect(followKeyLabel("Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)")).toBe("Ctrl");
    expect(followKeyLabel("MacIntel", "")).toBe("⌘");
    expect(followKeyLabel("", "Mozilla/5.0 (iPad; CPU OS 17_0)")).toBe("⌘");
  });

  it("offers at most 20 targets containing the query, in the given order", () => {
    const titles = Array.from({ length: 30 }, (_, i) => `Note ${i}`);
    expect(wikiSuggestions(["Alpha", "beta", "ALPHABET"], "alp")).toEqual(["Alpha", "ALPHABET"]);
    expect(wikiSuggestions(titles, "")).toHaveLength(20);
    expect(wikiSuggestions(titles, "2")).toEqual([
      "Note 2",
      "Note 12",
      "Note 20",
      "Note 21",
      "Note 22",
      "Note 23",
      "Note 24",
      "Note 25",
      "Note 26",
      "Note 27",
      "Note 28",
      "Note 29",
    ]);
  });
});
