// Pages for the AI features through a recording fetch and a fake back end: which addresses are
// fetched at all, which road a page takes, where a refusal ends it, and the page's text.
import { describe, expect, it } from "vitest";

import { REFUSED_ADDRESS } from "@/lib/client";

import { pageToText, resultsPageToMarkdown } from "./pageText";
import { fetchPageWith, readPageWith, type WebDeps } from "./pages";

type Answer = Response | (() => Response | Promise<Response>);

/** Deps whose fetch answers by address prefix (else fails to connect) and records each request. */
function world(routes: Record<string, Answer> = {}, more: Partial<WebDeps> = {}) {
  const asked: { url: string; headers: Record<string, string> }[] = [];
  const deps: WebDeps = {
    fetch: async (input, init) => {
      const url = String(input);
      asked.push({ url, headers: (init?.headers ?? {}) as Record<string, string> });
      const prefix = Object.keys(routes).find((p) => url.startsWith(p));
      if (!prefix) throw new TypeError("Failed to fetch");
      const answer = routes[prefix];
      return typeof answer === "function" ? answer() : answer.clone();
    },
    backEnd: () => null,
    bridge: async () => null,
    pageReader: () => "",
    ...more,
  };
  return { deps, asked, urls: () => asked.map((a) => a.url) };
}

const BRIDGE = { url: "http://127.0.0.1:7777", token: "tok" };
const PAGE = "https://pages.example/a";
const html = (body: string, type = "text/html") => new Response(body, { headers: { "Content-Type": type } });
const relayed = (body: string, status = 200, contentType = "text/html") => ({ status, contentType, body, finalUrl: PAGE });

describe("fetchPage", () => {
  it("asks nothing for an address that is not public http(s)", async () => {
    const w = world({ "": html("<p>x</p>") });
    const backEndCalls: string[] = [];
    w.deps.backEnd = () => async (url) => (backEndCalls.push(url), relayed("x"));
    for (const url of [
      "http://192.168.1.20/admin?token=s3cret",
      "http://[::ffff:c0a8:101]/",
      "http://nas.lan/",
      "ftp://pages.example/",
      "pages.example/a",
    ])
      expect(await fetchPageWith(w.deps, url)).toBeNull();
    expect([w.asked, backEndCalls]).toEqual([[], []]);
  });

  it("takes the desktop's answer when it is 2xx and not blank, cut to 1,500,000 characters", async () => {
    const w = world({ [PAGE]: html("<p>direct</p>") });
    w.deps.backEnd = () => async () => relayed(`  <!DOCTYPE html>${"x".repeat(1_600_000)}`, 200, "");
    const page = await fetchPageWith(w.deps, PAGE);
    expect([page?.format, page?.content.length]).toEqual(["html", 1_500_000]);
    expect(w.asked).toEqual([]);
    w.deps.backEnd = () => async () => relayed("plain words", 203, "text/plain");
    expect(await fetchPageWith(w.deps, PAGE)).toEqual({ content: "plain words", format: "text" });
  });

  it("fetches directly after a transport failure, an error status or a blank page of the back end or the bridge", async () => {
    for (const more of [
      { backEnd: () => async () => Promise.reject("Could not resolve host: pages.example") },
      { backEnd: () => async () => relayed("gone", 404) },
      { backEnd: () => async () => relayed("  \n ") },
      { bridge: async () => BRIDGE },
    ] satisfies Partial<WebDeps>[]) {
      const w = world({ [PAGE]: html("<html><p>direct</p>", "application/xhtml+xml") }, more);
      expect(await fetchPageWith(w.deps, PAGE)).toEqual({ content: "<html><p>direct</p>", format: "html" });
      const direct = w.asked.find((a) => a.url === PAGE)!;
      expect(direct.headers).toEqual({ Accept: "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.8", "Accept-Language": "ko,en;q=0.8" });
    }
  });

  it("ends with none, and asks nothing directly, when the back end or the bridge refuses the address", async () => {
    // a public-looking name that resolves into the user's network
    const url = "https://intranet.example.com/wiki?token=s3cret";
    const desktop = world({ "": html("<p>would leak</p>") }, { backEnd: () => async () => Promise.reject(REFUSED_ADDRESS) });
    expect(await fetchPageWith(desktop.deps, url)).toBeNull();
    expect(desktop.asked).toEqual([]);

    const bridged = world(
      { [BRIDGE.url]: new Response(JSON.stringify({ error: REFUSED_ADDRESS }), { status: 200 }), "": html("<p>would leak</p>") },
      { bridge: async () => BRIDGE },
    );
    expect(await fetchPageWith(bridged.deps, url)).toBeNull();
    expect(bridged.asked).toEqual([{ url: `${BRIDGE.url}/api/fetch-text?url=${encodeURIComponent(url)}`, headers: { Authorization: "Bearer tok" } }]);
  });

  it("reads the bridge's page text", async () => {
    const w = world({ [BRIDGE.url]: new Response(JSON.stringify(relayed("<p>bridged</p>"))) }, { bridge: async () => BRIDGE });
    expect(await fetchPageWith(w.deps, PAGE)).toEqual({ content: "<p>bridged</p>", format: "html" });
    expect(w.urls()).toHaveLength(1);
  });
});

describe("readPage", () => {
  const READER = "https://reader.example";

  it("gives ok false without any request for an address without a scheme", async () => {
    const w = world({ "": html("<p>x</p>") }, { pageReader: () => READER });
    for (const url of ["pages.example/a", "//pages.example/a", "mailto:a@pages.example"])
      expect(await readPageWith(w.deps, url)).toEqual({ text: "", ok: false });
    expect(w.asked).toEqual([]);
  });

  it("asks the page reader for Markdown first, and only about public addresses", async () => {
    const w = world({ [`${READER}/`]: html(`  # Title\n\n${"word ".repeat(3000)}`, "text/plain") }, { pageReader: () => `${READER}/` });
    const read = await readPageWith(w.deps, PAGE);
    expect([read.ok, read.text.length, read.text.startsWith("# Title")]).toEqual([true, 8000, true]);
    expect(w.asked).toEqual([{ url: `${READER}/${PAGE}`, headers: { Accept: "text/plain", "X-Return-Format": "markdown" } }]);

    const lan = world({ "": html("x") }, { pageReader: () => READER });
    expect(await readPageWith(lan.deps, "http://10.1.2.3/notes?token=s3cret")).toEqual({ text: "", ok: false });
    expect(lan.asked).toEqual([]);
  });

  it("falls back on the page itself as text when the reader gives nothing", async () => {
    const w = world(
      { [READER]: new Response("   ", { status: 200 }), [PAGE]: html("<head><title>T</title></head><p>Hello&nbsp;there</p><script>x()</script>") },
      { pageReader: () => READER },
    );
    expect(await readPageWith(w.deps, PAGE)).toEqual({ text: "Hello there", ok: true });
    const blank = world({ [PAGE]: html("<script>only()</script>") });
    expect(await readPageWith(blank.deps, PAGE)).toEqual({ text: "", ok: false });
    const text = world({ [PAGE]: html("  plain text  ", "text/plain") });
    expect(await readPageWith(text.deps, PAGE)).toEqual({ text: "plain text", ok: true });
  });
});

describe("page to text", () => {
  it("drops what is never text, breaks lines at block ends and decodes references in order", () => {
    const page = `<!doctype html><html><head><title>Gone</title><style>p{}</style></head><body>
      <nav>Home</nav><svg><text>icon</text></svg><noscript>enable</noscript><template><p>t</p></template>
      <h1>Heading</h1><p>One   <b>bold</b>&nbsp;word<br>next line</p><ul><li>a &amp;lt; b</li><li>&#x41;&#66; &quot;q&quot; &#39;s&apos;</li></ul>
      <iframe src="x">frame</iframe><div>   </div><table><tr><td>c1</td><td>c2</td></tr></table></body></html>`;
    expect(pageToText(page)).toBe(["Home", "Heading", "One bold word", "next line", "a < b", "AB \"q\" 's'", "c1 c2"].join("\n"));
  });

  it("reads elements never closed and stray brackets as text, in one pass over a large page", () => {
    expect(pageToText(`${"<svg <a href=x>".repeat(60_000)}end`)).toBe(`${"<svg ".repeat(60_000).trim()} end`);
    expect(resultsPageToMarkdown(`${"<a href='/x'>open ".repeat(15_000)}<p>a < b</p>`, "https://e.example/").endsWith("open open a < b")).toBe(true);
  });

  it("turns a results page's anchors into Markdown links resolved against the page", () => {
    const page = `<p><a href="/r?x=1&amp;y=2">Relative <i>one</i> [x]</a> <a href="#top">Top</a> <a href='mailto:a@b.example'>Mail</a>
      <a href=" javascript:go() ">Go</a> <a href="https://a.example/"><img src="i.png"></a> <a href="ftp://f.example/">Files</a></p>`;
    expect(resultsPageToMarkdown(page, "https://engine.example/search?q=1")).toBe(
      "[Relative one x](https://engine.example/r?x=1&y=2) Top Mail\nGo Files",
    );
  });
});
