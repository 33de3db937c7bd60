// @vitest-environment node
import { describe, expect, it } from "vitest";

import { decodeEntities, pageYields, readPage } from "@/lib/links";

const PAGE = "https://www.example.com/blog/post.html?x=1";

describe("the page reader", () => {
  it.each([
    [
      "open graph first, either attribute order, either quotes",
      `<html><head><title>Element</title>
        <meta content='A &amp; B' property='og:title'>
        <meta property="og:description" content="Said &quot;hi&quot; &lt;3 &#39;x&#39; &gt;">
        <META NAME="description" CONTENT="plain"><meta property="og:site_name" content="Example">
        <meta property="og:image" content="/img/a.png">
        <link rel="stylesheet" href="/s.css"><link href="fav.ico" rel="shortcut icon"></head></html>`,
      {
        title: "A & B",
        description: `Said "hi" <3 'x' >`,
        image: "https://www.example.com/img/a.png",
        favicon: "https://www.example.com/blog/fav.ico",
        siteName: "Example",
      },
    ],
    [
      "twitter cards, then the title element and description",
      `<title>
          Fallback   title
        </title><meta name="twitter:description" content="tw desc"><meta name=description content=plain>
        <meta name="twitter:image" content="//cdn.example.net/t.jpg"><meta name="twitter:title" content="Tw">`,
      { title: "Tw", description: "tw desc", image: "https://cdn.example.net/t.jpg" },
    ],
    [
      "the title element when no meta names one",
      "<head><title>Only &#x27;this&#8217;</title><meta name='description' content='d'></head>",
      { title: "Only 'this\u2019", description: "d" },
    ],
    [
      "image keys in order",
      `<meta name="twitter:image:src" content="https://e.com/5.png"><meta name="twitter:image" content="https://e.com/4.png">
       <meta property="og:image" content="https://e.com/3.png"><meta property="og:image:url" content="https://e.com/2.png">
       <meta property="og:image:secure_url" content="https://e.com/1.png">`,
      { image: "https://e.com/1.png" },
    ],
    [
      "an image that does not resolve to http(s) is passed over",
      `<meta property="og:image:secure_url" content="javascript:alert(1)"><meta property="og:image" content="data:image/png;base64,AA">
       <meta name="twitter:image" content="../up.png">`,
      { image: "https://www.example.com/up.png" },
    ],
    [
      "the first link whose rel holds icon, a blank in its path",
      `<link rel="preload" href="/x"><link rel="apple-touch-icon" href="/touch icon.png"><link rel="icon" href="/f.ico">`,
      { favicon: "https://www.example.com/touch%20icon.png" },
    ],
    [
      "blank values count as none; the first non-blank wins",
      `<meta property="og:title" content="  "><meta property="og:title" content="Second"><meta property="og:title" content="Third">`,
      { title: "Second" },
    ],
    [
      "comments, scripts and styles hold no tags",
      `<!-- <meta property="og:title" content="commented"> --><script>var s = '<meta property="og:title" content="scripted">';</script>
       <style>/* <title>styled</title> */</style><meta property="og:title" content="Real">`,
      { title: "Real" },
    ],
    ["a page with none of the fields", "<html><body><p>Hello</p></body></html>", {}],
    [
      "an unclosed tag at the end is read to the end",
      `<title>T</title><meta property="og:description" content="cut`,
      { title: "T", description: "cut" },
    ],
  ])("%s", (_name, html, expected) => {
    expect(readPage(html, PAGE)).toEqual(expected);
  });

  it("decodes the common references in one pass and leaves the rest as written", () => {
    expect(decodeEntities("Tom &nbsp; &copy; &amp;amp; &apos;J&#39; &#0; &#xZZ; &#x1F600;")).toBe("Tom   &copy; &amp; 'J' &#0; &#xZZ; 😀");
  });

  it("yields a preview only for a title, a description or an image", () => {
    expect(pageYields(readPage(`<meta property="og:site_name" content="S"><link rel=icon href=/f.ico>`, PAGE))).toBe(false);
    expect(pageYields(readPage(`<meta property="og:image" content="/i.png">`, PAGE))).toBe(true);
  });
});
