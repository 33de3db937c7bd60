import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { Avatar, avatarColor, avatarGlyph, fnv1a32, normalizeAvatar } from "./Avatar";

describe("avatar glyph", () => {
  it.each([
    ["QA", "QA"],
    ["ABC team", "ABC"],
    ["ABCD", "AB"],
    ["jane doe", "JD"],
    ["  jane   q doe ", "JQ"],
    ["ada", "AD"],
    ["Qa", "QA"],
    ["x", "X"],
    ["", "?"],
    ["   ", "?"],
    ["홍길동", "홍길"],
    ["김 철수", "김철"],
    ["山田 太郎", "山田"],
    ["さくら", "さく"],
    ["Bob 太郎", "B太"],
    ["𠮷野家", "𠮷野"],
    ["👩‍💻 coder", "👩‍💻"],
    ["👨‍👩‍👧bot", "👨‍👩‍👧"],
    ["❤️‍🔥 fire", "❤️‍🔥"],
    ["🤖", "🤖"],
    ["1st place", "1P"],
  ])("%j gives %j", (name, glyph) => {
    expect(avatarGlyph(name)).toBe(glyph);
  });

  it("prefers the record's emoji, trimmed and cut to 8 code points", () => {
    expect(avatarGlyph("jane doe", { emoji: "  🦊 " })).toBe("🦊");
    expect(avatarGlyph("jane doe", { emoji: "😀😁😂🤣😃😄😅😆😉" })).toBe("😀😁😂🤣😃😄😅😆");
    expect(avatarGlyph("jane doe", { emoji: "   " })).toBe("JD");
    expect(normalizeAvatar({ emoji: " abcdefghij ", color: "teal" })).toEqual({ emoji: "abcdefgh", color: "teal" });
    expect(normalizeAvatar({ emoji: 5, color: "cyan" })).toEqual({});
    expect(normalizeAvatar(null)).toEqual({});
  });
});

describe("avatar colour", () => {
  it("hashes with 32-bit FNV-1a", () => {
    expect(fnv1a32("")).toBe(0x811c9dc5);
    expect(fnv1a32("a")).toBe(0xe40c292c);
    expect(fnv1a32("jane doe")).toBe(0x9e222501);
  });

  it.each([
    ["jane doe", "purple"],
    ["  jane doe  ", "purple"],
    ["", "red"], // the hash of "?"
    ["홍길동", "green"], // UTF-16 units, not UTF-8 bytes
    ["😀 bot", "orange"], // UTF-16 units, not code points
    ["agent-7", "teal"],
  ])("%j is %s", (name, colour) => {
    expect(avatarColor(name)).toBe(colour);
  });

  it("takes the record's colour only when it is in the palette", () => {
    expect(avatarColor("jane doe", { color: "green" })).toBe("green");
    expect(avatarColor("jane doe", { color: "cyan" })).toBe("purple");
    expect(avatarColor("jane doe", { color: "Green" })).toBe("purple");
  });
});

describe("Avatar", () => {
  it("renders the classes, glyph and title", () => {
    const host = document.createElement("div");
    host.innerHTML =
      renderToStaticMarkup(<Avatar name="jane doe" />) +
      renderToStaticMarkup(<Avatar name="QA" avatar={{ emoji: "🦊", color: "red" }} size="lg" className="x" title="Quality" />);
    const [a, b] = Array.from(host.children) as HTMLElement[];
    expect([a.className, a.textContent, a.title, a.getAttribute("aria-hidden")]).toEqual([
      "orv-avatar orv-avatar--sm orv-avatar--purple",
      "JD",
      "jane doe",
      "true",
    ]);
    expect([b.className, b.textContent, b.title]).toEqual(["orv-avatar orv-avatar--lg orv-avatar--red x", "🦊", "Quality"]);
  });
});
