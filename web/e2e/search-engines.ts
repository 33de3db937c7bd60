// Stand-in search engines on 127.0.0.1 for the page and desktop tests: one server answering
// Naver's, DuckDuckGo's and Bing's result paths with the hand-written pages of
// e2e/fixtures/search (DuckDuckGo's holding only its own links when asked for "only own"), every
// request kept with its host, path and user agent. The engines' addresses are test host names
// (naver.test, duckduckgo.test, bing.test) that the browser's resolver rules or the back end's
// test host map send here.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const pages = join(dirname(fileURLToPath(import.meta.url)), "fixtures", "search");
const page = (name: string) => readFileSync(join(pages, name), "utf8");

export interface EngineRequest {
  host: string;
  path: string;
  userAgent: string;
}

export interface FakeEngines {
  port: number;
  requests: EngineRequest[];
  /** The host map entries for the back end's and the bridge's test setting. */
  hostMap: string;
  /** The device's service addresses that point the engines here. */
  addresses: Record<string, unknown>;
  stop(): Promise<void>;
}

export const ENGINE_HOSTS = ["search.naver.test", "html.duckduckgo.test", "www.bing.test"];

export async function startFakeEngines(): Promise<FakeEngines> {
  const requests: EngineRequest[] = [];
  const server = createServer((req, res) => {
    const host = (req.headers.host ?? "").replace(/:\d+$/, "");
    const url = new URL(req.url ?? "/", "http://x");
    requests.push({ host, path: url.pathname + url.search, userAgent: req.headers["user-agent"] ?? "" });
    const send = (name: string) => res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(page(name));
    if (url.pathname === "/search.naver") send("naver.html");
    else if (url.pathname === "/html/") send(url.searchParams.get("q") === "only own" ? "own-links.html" : "duckduckgo.html");
    else if (url.pathname === "/search") send("bing.html");
    else res.writeHead(404).end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  const port = address.port;
  return {
    port,
    requests,
    hostMap: ENGINE_HOSTS.map((h) => `${h}=127.0.0.1`).join(","),
    addresses: {
      naverSearch: `http://search.naver.test:${port}`,
      duckduckgoSearch: `http://html.duckduckgo.test:${port}`,
      bingSearch: `http://www.bing.test:${port}`,
      // the fixtures' own links, and the test hosts' own pages
      duckduckgoDomains: ["duckduckgo.com", "duckduckgo.test"],
      bingDomains: ["bing.com", "microsoft.com", "msn.com", "bing.test"],
      naverDomains: ["naver.com", "naver.net", "naver.test"],
    },
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

/** The user agent of the back end's page fetch (the bridge's too): distinct from any web view's. */
export const PAGE_FETCH_AGENT =
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15";

/** The hits the fixtures give for a Latin query on DuckDuckGo. */
export const DUCKDUCKGO_HITS = [
  { title: "Example guide to notes", url: "https://example.org/guide?a=1&b=2", source: "duckduckgo" },
  { title: "Getting started", url: "https://docs.example.net/start/", source: "duckduckgo" },
];

/** The hits Bing's fixture gives. */
export const BING_HITS = [
  { title: "A Bing hit", url: "https://www.example.com/bing-hit?x=1", source: "bing" },
  { title: "Story forty-two", url: "https://news.example.com/story/42", source: "bing" },
];
