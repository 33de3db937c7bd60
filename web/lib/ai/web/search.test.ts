// The web search over small hand-written results pages of each engine (e2e/fixtures/search),
// fetched through a recording fetch: the engines' link rules, the line parser's titles, merges and
// snippets, the engine order and the limit.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { describe, expect, it } from "vitest";

import { bingLink, bingTarget, duckduckgoLink, ENGINES, naverLink } from "./engines";
import { parseResults } from "./parse";
import { type WebDeps } from "./pages";
import { webSearchWith } from "./search";

const fixture = (name: string) => readFileSync(resolve(__dirname, "../../../e2e/fixtures/search", name), "utf8");

const DDG = "https://html.duckduckgo.com/html/?q=";
const BING = "https://www.bing.com/search?q=";
const NAVER = "https://search.naver.com/search.naver?where=web&query=";

/** A browser without back end or bridge whose direct fetches are answered by address prefix and recorded. */
function engines(pages: Record<string, string | (() => Response)>) {
  const asked: string[] = [];
  const deps: WebDeps = {
    fetch: async (input) => {
      const url = String(input);
      asked.push(url);
      const prefix = Object.keys(pages).find((p) => url.startsWith(p));
      if (!prefix) throw new TypeError("Failed to fetch");
      const page = pages[prefix];
      return typeof page === "string" ? new Response(page, { headers: { "Content-Type": "text/html; charset=utf-8" } }) : page();
    },
    backEnd: () => null,
    bridge: async () => null,
    pageReader: () => "",
  };
  return { deps, asked };
}

describe("the engines' link rules", () => {
  it("undo DuckDuckGo's and Bing's redirects, and drop the engines' own pages", () => {
    expect(duckduckgoLink("https://duckduckgo.com/l/?uddg=https%3A%2F%2Fa.example%2Fx%3Fy%3D1&rut=1")).toBe("https://a.example/x?y=1");
    expect(duckduckgoLink("https://duckduckgo.com/l/?uddg=ftp%3A%2F%2Fa.example%2F")).toBeNull();
    expect(duckduckgoLink("https://help.duckduckgo.com/")).toBeNull();
    expect(duckduckgoLink("https://notduckduckgo.com/")).toBe("https://notduckduckgo.com/");
    expect(bingTarget("a1aHR0cHM6Ly93d3cuZXhhbXBsZS5jb20vYmluZy1oaXQ_eD0x")).toBe("https://www.example.com/bing-hit?x=1");
    expect([bingTarget("a1!!"), bingTarget("aHR0cHM6Ly9h"), bingTarget("a1amF2YXNjcmlwdDphbGVydCgxKQ")]).toEqual([null, null, null]);
    expect(bingLink("https://www.bing.com/ck/a?u=a1aHR0cHM6Ly9uZXdzLmV4YW1wbGUuY29tL3N0b3J5LzQy")).toBe("https://news.example.com/story/42");
    expect([bingLink("https://www.bing.com/images"), bingLink("https://go.microsoft.com/x"), bingLink("https://www.msn.com/")]).toEqual([
      null,
      null,
      null,
    ]);
    expect(bingLink("https://example.com/ck/a?u=a1aHR0cHM6Ly9h")).toBe("https://example.com/ck/a?u=a1aHR0cHM6Ly9h");
  });

  it("keep Naver's blog, cafe, post, news and in hosts, with or without m., and drop its other hosts", () => {
    const kept = [
      "https://blog.naver.com/a",
      "https://m.blog.naver.com/a",
      "https://cafe.naver.com/b",
      "https://m.post.naver.com/c",
      "https://news.naver.com/d",
      "https://in.naver.com/e",
    ];
    for (const url of kept) expect(naverLink(url)).toBe(url);
    for (const url of [
      "https://search.naver.com/x",
      "https://naver.com/",
      "https://www.naver.com/",
      "https://x.blog.naver.com/",
      "https://blogfiles.naver.net/f",
      "https://m.m.blog.naver.com/",
    ])
      expect(naverLink(url)).toBeNull();
    expect(naverLink("https://www.example.co.kr/")).toBe("https://www.example.co.kr/");
  });
});

describe("the line parser", () => {
  const ddg = ENGINES.duckduckgo;
  it("skips assets, image and address titles, short titles and the reader's header lines", () => {
    const text = [
      "Title: results",
      "URL Source: https://html.duckduckgo.com/html/?q=x",
      "Markdown Content:",
      "[![Image 1](https://a.example/pic.png) Picture page](https://a.example/pics)",
      "[Logo](https://a.example/logo.svg?v=2) [Stylesheet](https://a.example/s.css#x) [ok](https://a.example/short)",
      "[https://a.example/raw](https://a.example/raw) [**A real** _page_](https://a.example/page/)",
      "Image 2: a picture",
      "=====",
      "> Some `quoted` | text [in](https://b.example/inner) it.",
      "[Second page](https://b.example/two#part)",
      "[Second page again](https://b.example/two/)",
      "[A real page](https://a.example/page)",
    ].join("\n");
    expect(parseResults(text, ddg, 10)).toEqual([
      { title: "A real page", url: "https://a.example/page/", snippet: "Some quoted text in it.", source: "duckduckgo" },
      { title: "Second page", url: "https://b.example/two#part", snippet: "Second page again", source: "duckduckgo" },
    ]);
  });

  it("cuts titles at 200 characters and snippets at 240", () => {
    const text = `[${"t".repeat(300)}](https://a.example/)\n${"word ".repeat(100)}\nmore`;
    const [hit] = parseResults(text, ddg, 1);
    expect([hit.title.length, hit.snippet.length]).toEqual([200, 240]);
  });
});

describe("webSearch", () => {
  it("reads DuckDuckGo's results: redirects decoded, a breadcrumb line then the real title make one hit", async () => {
    const { deps, asked } = engines({ [DDG]: fixture("duckduckgo.html") });
    expect(await webSearchWith(deps, "  orvane notes ")).toEqual([
      {
        title: "Example guide to notes",
        url: "https://example.org/guide?a=1&b=2",
        snippet: 'Notes kept in "plain" Markdown & linked.',
        source: "duckduckgo",
      },
      {
        title: "Getting started",
        url: "https://docs.example.net/start/",
        snippet: "docs.example.net › start Install it, then open a folder. Logo of the site Send feedback More results",
        source: "duckduckgo",
      },
    ]);
    expect(asked).toEqual([`${DDG}orvane%20notes`]);
  });

  it("asks Bing when every DuckDuckGo link is the engine's own, and decodes Bing's targets, the undecodable dropped", async () => {
    const { deps, asked } = engines({ [DDG]: fixture("own-links.html"), [BING]: fixture("bing.html") });
    expect(await webSearchWith(deps, "orvane notes", 5)).toEqual([
      { title: "A Bing hit", url: "https://www.example.com/bing-hit?x=1", snippet: "First hit's snippet text.", source: "bing" },
      { title: "Story forty-two", url: "https://news.example.com/story/42", snippet: "Second snippet. Help MSN", source: "bing" },
    ]);
    expect(asked).toEqual([`${DDG}orvane%20notes`, `${BING}orvane%20notes`]);
  });

  // the lines of dropped links are text of the hit before them
  it("asks Naver first for a Korean query, keeping its blog and cafe hosts and dropping its search pages", async () => {
    const { deps, asked } = engines({ [NAVER]: fixture("naver.html"), [DDG]: fixture("duckduckgo.html") });
    expect(await webSearchWith(deps, "오르바네 메모")).toEqual([
      { title: "오르바네로 메모 정리하기", url: "https://blog.naver.com/orvane/223", snippet: "마크다운 폴더 하나로 정리합니다.", source: "naver" },
      {
        title: "노트 카페 후기",
        url: "https://m.cafe.naver.com/notes/77",
        snippet: "카페 글입니다. 검색결과 더보기 쇼핑 상품 보기",
        source: "naver",
      },
      { title: "외부 기사 제목", url: "https://www.example.co.kr/news/1", snippet: "기사 요약.", source: "naver" },
    ]);
    expect(asked).toEqual([`${NAVER}${encodeURIComponent("오르바네 메모")}`]);
  });

  it("moves on after a failed or empty engine, and answers [] when all fail", async () => {
    const failing = engines({ [NAVER]: () => new Response("busy", { status: 503 }), [DDG]: fixture("own-links.html"), [BING]: "<p>nothing</p>" });
    expect(await webSearchWith(failing.deps, "한글 query")).toEqual([]);
    expect(failing.asked.map((u) => new URL(u).host)).toEqual(["search.naver.com", "html.duckduckgo.com", "www.bing.com"]);
    expect(await webSearchWith(failing.deps, "   ")).toEqual([]);
    expect(failing.asked).toHaveLength(3);
  });

  it("holds the limit within 1..20, 8 by default", async () => {
    const many = Array.from({ length: 30 }, (_, i) => `<div><a href="https://site${i}.example/">Result number ${i}</a></div>`).join("\n");
    const { deps } = engines({ [DDG]: many });
    const counts = await Promise.all([undefined, 50, 0, 3.9, -2].map(async (limit) => (await webSearchWith(deps, "many", limit)).length));
    expect(counts).toEqual([8, 20, 1, 3, 1]);
  });

  it("reads the page reader's Markdown of a results page that gave no text", async () => {
    const { deps, asked } = engines({
      [DDG]: "<html><body><script>app()</script></body></html>",
      "https://reader.test/": "Title: x\n\n[Reader hit](https://r.example/page)\nIts snippet.",
    });
    deps.pageReader = () => "https://reader.test/";
    expect(await webSearchWith(deps, "q")).toEqual([
      { title: "Reader hit", url: "https://r.example/page", snippet: "Its snippet.", source: "duckduckgo" },
    ]);
    expect(asked).toEqual([`${DDG}q`, `https://reader.test/${DDG}q`]);
  });
});
