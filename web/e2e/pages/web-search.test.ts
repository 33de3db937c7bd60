// Web search and page fetching in headless Chromium through the real bridge program, against
// stand-in engines on 127.0.0.1 under test host names (the browser's resolver rules and the
// bridge's test host map both send them there). With the bridge's test-only loopback setting the
// search returns the hits parsed from the engines' pages, which the bridge fetched; without it
// the bridge refuses the addresses, and the page then asks nobody directly.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { BING_HITS, DUCKDUCKGO_HITS, ENGINE_HOSTS, PAGE_FETCH_AGENT, type FakeEngines, startFakeEngines } from "../search-engines";

declare global {
  interface Window {
    WebSearch: typeof import("../harness/web-search");
  }
}

// whatever the page asked for directly would reach the stand-ins too, never the real engines
test.use({
  launchOptions: {
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      `--host-resolver-rules=${ENGINE_HOSTS.map((h) => `MAP ${h} 127.0.0.1`).join(",")}`,
    ],
  },
});

let engines: FakeEngines;
let folder: string;
let allowing: RunningBridge;
let refusing: RunningBridge;
let script: string;

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  engines = await startFakeEngines();
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-web-"));
  const origins = [new URL(info.project.use.baseURL!).origin];
  allowing = await startBridge([folder], origins, { ORVANE_TEST_WEB_ALLOW_LOOPBACK: "1", ORVANE_TEST_WEB_HOSTS: engines.hostMap });
  refusing = await startBridge([folder], origins, { ORVANE_TEST_WEB_HOSTS: engines.hostMap });
  script = await bundle("e2e/harness/web-search.ts", "WebSearch");
});

test.afterAll(async () => {
  await Promise.all([allowing?.stop(), refusing?.stop()]);
  await engines?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, bridge: RunningBridge): Promise<void> {
  await page.addInitScript(
    ([conn, addresses]) => {
      localStorage.setItem("orvane:bridge", conn);
      localStorage.setItem("orvane:service-addresses", addresses);
    },
    [JSON.stringify({ url: bridge.url, token: bridge.token }), JSON.stringify(engines.addresses)] as const,
  );
  await page.goto("/");
  await page.addScriptTag({ content: script });
}

const search = (page: Page, query: string, limit?: number) =>
  page.evaluate(([q, n]) => window.WebSearch.webSearch(q as string, n as number | undefined), [query, limit] as const);

test("the search returns the hits of the engines' pages, fetched by the bridge", async ({ page }) => {
  await open(page, allowing);
  engines.requests.length = 0;
  const hits = await search(page, "orvane notes");
  expect(hits.map(({ title, url, source }) => ({ title, url, source }))).toEqual(DUCKDUCKGO_HITS);
  expect(hits[0].snippet).toBe('Notes kept in "plain" Markdown & linked.');
  expect(engines.requests).toEqual([{ host: "html.duckduckgo.test", path: "/html/?q=orvane%20notes", userAgent: PAGE_FETCH_AGENT }]);

  engines.requests.length = 0;
  const bing = await search(page, "only own", 1);
  expect(bing.map(({ title, url, source }) => ({ title, url, source }))).toEqual(BING_HITS.slice(0, 1));
  expect(engines.requests.map((r) => r.host)).toEqual(["html.duckduckgo.test", "www.bing.test"]);

  engines.requests.length = 0;
  const korean = await search(page, "오르바네 메모");
  expect(korean.map((h) => [h.source, h.url])).toEqual([
    ["naver", "https://blog.naver.com/orvane/223"],
    ["naver", "https://m.cafe.naver.com/notes/77"],
    ["naver", "https://www.example.co.kr/news/1"],
  ]);
  expect(engines.requests.map((r) => r.host)).toEqual(["search.naver.test"]);
});

test("a page the bridge refuses is asked for by nobody else", async ({ page }) => {
  await open(page, refusing);
  engines.requests.length = 0;
  const got = await page.evaluate(async () => ({
    hits: await window.WebSearch.webSearch("orvane notes"),
    page: await window.WebSearch.fetchPage(`${JSON.parse(localStorage.getItem(window.WebSearch.SERVICE_ADDRESSES_KEY)!).bingSearch}/search?q=x`),
    read: await window.WebSearch.readPage("http://192.168.1.1/?token=s3cret"),
  }));
  expect(got).toEqual({ hits: [], page: null, read: { text: "", ok: false } });
  expect(engines.requests).toEqual([]);
});
