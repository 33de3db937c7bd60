import { describe, expect, it } from "vitest";

import { bareLinkOf, linkCardStart, videoService, type TreeNode } from "@/lib/viewers";

const text = (value: string): TreeNode => ({ type: "text", value });
const link = (href: string, ...children: TreeNode[]): TreeNode => ({ type: "element", tagName: "a", properties: { href }, children });
const para = (...children: TreeNode[]): TreeNode => ({ type: "element", tagName: "p", children });

describe("paragraphs that become link cards", () => {
  it.each([
    ["one bare address", para(link("https://example.com/a", text("https://example.com/a"))), "https://example.com/a"],
    ["blank text around it", para(text("\n"), link("http://x.test", text("http://x.test")), text("  ")), "http://x.test"],
    ["a bare address whose href was encoded", para(link("https://x.test/%C3%A4", text("https://x.test/ä"))), "https://x.test/%C3%A4"],
    [
      "the text as markup inside the link",
      para(link("https://x.test", { type: "element", tagName: "strong", children: [text("https://x.test")] })),
      "https://x.test",
    ],
    ["a link with words", para(link("https://x.test", text("the site"))), null],
    ["words beside the link", para(text("see "), link("https://x.test", text("https://x.test"))), null],
    ["two links", para(link("https://a.test", text("https://a.test")), text(" "), link("https://b.test", text("https://b.test"))), null],
    ["not http", para(link("mailto:a@b.test", text("mailto:a@b.test"))), null],
    ["a bare address in the text, another target", para(link("ftp://x.test", text("https://x.test"))), null],
    ["no link", para(text("https://x.test")), null],
  ])("%s", (_case, node, href) => {
    expect(bareLinkOf(node)).toBe(href);
  });
});

describe("link cards", () => {
  const service = videoService();
  it("start a card with the host and, for videos, the still image from the configured host", () => {
    const custom = { ...service, images: "http://127.0.0.1:9/img/" };
    expect(linkCardStart("https://www.youtube.com/watch?v=abc", custom)).toEqual({
      url: "https://www.youtube.com/watch?v=abc",
      kind: "youtube",
      host: "youtube.com",
      thumbnail: "http://127.0.0.1:9/img/vi/abc/hqdefault.jpg",
    });
    expect(linkCardStart("https://www.youtube.com/@channel", service)).toEqual({
      url: "https://www.youtube.com/@channel",
      kind: "youtube",
      host: "youtube.com",
    });
    expect(linkCardStart("https://www.example.com:8080/a", service)).toEqual({
      url: "https://www.example.com:8080/a",
      kind: "web",
      host: "example.com",
    });
    expect(linkCardStart("javascript:alert(1)", service)).toBeNull();
  });
});
