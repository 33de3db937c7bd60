import { describe, expect, it } from "vitest";

import { isRelativeImageUrl, markdownRefs, prepareMarkdown, wikiLinkHref, wikiLinkTargetOf } from "@/lib/viewers";

describe("wiki links before rendering", () => {
  it.each([
    ["a plain link", "See [[Plan]].", "See [Plan](#orv-wl:Plan)."],
    ["a label after the bar, target trimmed", "[[ Docs/Q1 plan | the plan ]]", "[the plan](#orv-wl:Docs%2FQ1%20plan)"],
    ["parentheses in the target", "[[Notes (old)]]", "[Notes (old)](#orv-wl:Notes%20%28old%29)"],
    ["brackets and backslashes in the label stay text", "[[T|a [b \\ c]]", "[a \\[b \\\\ c](#orv-wl:T)"],
    ["an empty target stays", "[[ |label]]", "[[ |label]]"],
    ["an empty label stays", "[[T| ]]", "[[T| ]]"],
    ["a link does not cross lines", "[[a\nb]]", "[[a\nb]]"],
    ["an embed is not a link", "![[Plan]]", "![[Plan]]"],
    ["two on a line", "[[a]] and [[b|B]]", "[a](#orv-wl:a) and [B](#orv-wl:b)"],
    ["non-Latin targets", "[[회의 노트]]", `[회의 노트](${wikiLinkHref("회의 노트")})`],
  ])("%s", (_case, text, out) => {
    expect(prepareMarkdown(text)).toBe(out);
  });

  it("leave code as written: fenced blocks (also unclosed or in a quote), code spans", () => {
    const text = ["[[a]] `[[b]]` ``x ` [[c]]``", "```js", "[[d]]", "```", "> ~~~", "> [[e]]", "> ~~~", "[[f]]", "````", "[[g]]"].join("\n");
    expect(prepareMarkdown(text)).toBe(text.replace("[[a]]", "[a](#orv-wl:a)").replace("[[f]]", "[f](#orv-wl:f)"));
  });

  it("a lone backtick does not hide what follows it", () => {
    expect(prepareMarkdown("it`s [[a]]")).toBe("it`s [a](#orv-wl:a)");
  });

  it("read back to their target; other addresses have none", () => {
    for (const target of ["Notes (old)", "a/b c", "100%", "회의"]) expect(wikiLinkTargetOf(wikiLinkHref(target))).toBe(target);
    expect(wikiLinkHref("a(b)")).toBe("#orv-wl:a%28b%29");
    expect([wikiLinkTargetOf("#other"), wikiLinkTargetOf("#orv-wl:%E0%A4")]).toEqual([null, null]);
  });
});

describe("embeds and relative pictures", () => {
  it("ask for image embeds by name and relative pictures by address, each once, never from code", () => {
    const text = [
      "![[ shot.png ]] ![[shot.png|300]] ![[doc.pdf]] ![[Plan]]",
      '![a](img/a%20b.png) ![b](<img/c d.JPG> "t") ![c](https://x.test/p.png) ![d](//cdn/p.png) ![e](data:image/png;base64,AA==)',
      "![f](notes.md) ![g](img/a%20b.png) ![h](p.png?v=2)",
      "`![[code.png]]`",
      "```",
      "![i](code.png)",
      "```",
    ].join("\n");
    expect(markdownRefs(text)).toEqual({ embeds: ["shot.png"], images: ["img/a%20b.png", "img/c d.JPG", "p.png?v=2"] });
  });

  it.each([
    ["img/a.png", true],
    ["./a.webp", true],
    ["/abs/a.svg", true],
    ["a%20b.gif", true],
    ["100%.png", true],
    ["a.txt", false],
    ["http://x/a.png", false],
    ["blob:http://x/1", false],
    ["//x/a.png", false],
    ["", false],
  ])("%s is a relative picture: %s", (url, yes) => {
    expect(isRelativeImageUrl(url)).toBe(yes);
  });

  it("put the object URLs in; what did not resolve stays as written", () => {
    const embeds = new Map([["shot.png", "blob:http://app/1"]]);
    const images = new Map([
      ["img/a.png", "blob:http://app/2"],
      ["img/c d.png", "blob:http://app/3"],
    ]);
    const text = '![[shot.png|200]] ![[gone.png]]\n![A](img/a.png "Title") ![C](<img/c d.png>) ![X](img/x.png) [[Plan]]';
    expect(prepareMarkdown(text, { embeds, images })).toBe(
      '![shot.png](blob:http://app/1) ![[gone.png]]\n![A](blob:http://app/2 "Title") ![C](blob:http://app/3) ![X](img/x.png) [Plan](#orv-wl:Plan)',
    );
  });
});
