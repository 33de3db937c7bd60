// Link previews in headless Chromium through the real bridge program, of a fake page served on
// 127.0.0.1: the bridge refuses to fetch from this computer by default (the page's `unfurl` then
// answers the bare host name and keeps nothing), and answers the page's preview when started with
// the test-only setting that allows loopback; a note's preview then shows it on its link card.
import { createServer, type Server } from "node:http";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { seedWorkspace } from "./seed";

declare global {
  interface Window {
    Unfurl: typeof import("../harness/unfurl");
  }
}

const PAGE = `<!doctype html><html><head><title>Fallback</title>
<meta property="og:title" content="Fake &amp; local page"><meta name="description" content="Served on loopback">
<meta property="og:image" content="/pic.png"><link rel="icon" href="/favicon.ico"></head><body>x</body></html>`;

// a 2 × 1 PNG
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8DwHwQBEPgD/U6VwW8AAAAASUVORK5CYII=", "base64");

let web: Server;
let pageUrl: string;
let folder: string;
let plain: RunningBridge;
let allowing: RunningBridge;
let script: string;
const fetched: string[] = [];

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  web = createServer((req, res) => {
    fetched.push(req.url ?? "");
    if (req.url === "/pic.png") res.writeHead(200, { "Content-Type": "image/png" }).end(PNG);
    else res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(PAGE);
  });
  await new Promise<void>((resolve) => web.listen(0, "127.0.0.1", resolve));
  const address = web.address();
  if (!address || typeof address === "string") throw new Error("no port");
  pageUrl = `http://127.0.0.1:${address.port}/article`;
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-unfurl-"));
  mkdirSync(join(folder, "Notes"));
  writeFileSync(join(folder, "Notes", "Links.md"), `# Links\n\n${pageUrl}\n`);
  const origins = [new URL(info.project.use.baseURL!).origin];
  plain = await startBridge([folder], origins);
  allowing = await startBridge([folder], origins, { ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK: "1" });
  script = await bundle("e2e/harness/unfurl.ts", "Unfurl");
});

test.afterAll(async () => {
  await Promise.all([plain?.stop(), allowing?.stop()]);
  await new Promise((resolve) => web?.close(resolve));
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, bridge: RunningBridge): Promise<void> {
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/");
  await page.addScriptTag({ content: script });
}

const ask = (page: Page, bridge: RunningBridge) =>
  page.evaluate(
    async ({ bridge, url }) => {
      const res = await fetch(`${bridge.url}/api/unfurl?url=${encodeURIComponent(url)}`, { headers: { Authorization: `Bearer ${bridge.token}` } });
      const direct = { status: res.status, body: await res.text() };
      const preview = await window.Unfurl.unfurl(url);
      return { direct, preview, kept: localStorage.getItem(window.Unfurl.UNFURL_CACHE_KEY) };
    },
    { bridge: { url: bridge.url, token: bridge.token }, url: pageUrl },
  );

test("the bridge refuses a page on this computer by default; the preview is then the bare host", async ({ page }) => {
  await open(page, plain);
  const { direct, preview, kept } = await ask(page, plain);
  expect(direct.status).toBe(403);
  expect(direct.body).toContain("not public");
  expect(preview).toEqual({ url: pageUrl, title: "127.0.0.1", siteName: "127.0.0.1" });
  expect(kept).toBeNull();
  expect(fetched).toEqual([]);
});

test("with the test setting the bridge reads the page, and the preview is kept", async ({ page }) => {
  await open(page, allowing);
  const { direct, preview, kept } = await ask(page, allowing);
  const origin = new URL(pageUrl).origin;
  const expected = {
    url: pageUrl,
    title: "Fake & local page",
    description: "Served on loopback",
    image: `${origin}/pic.png`,
    favicon: `${origin}/favicon.ico`,
  };
  expect(direct.status).toBe(200);
  expect(JSON.parse(direct.body)).toEqual(expected);
  expect(preview).toEqual({ ...expected, siteName: "127.0.0.1" });
  expect(JSON.parse(kept ?? "{}")[pageUrl]).toEqual({ p: preview, t: expect.any(Number) });
});

test("a note's preview shows the page's preview on its link card", async ({ page }) => {
  await seedWorkspace(page, allowing, folder, { tabs: ["Notes/Links.md"], active: "Notes/Links.md" });
  await page.goto("/");
  await expect(page.locator(".orv-editor")).toHaveCount(1);
  await page.locator(".orv-main__fab").click();
  await page.getByRole("button", { name: "Preview note" }).click();
  const card = page.locator(".orv-doc--readonly .orv-linkcard");
  await expect(card.locator(".orv-linkcard__title")).toHaveText("Fake & local page");
  await expect(card.locator(".orv-linkcard__desc")).toHaveText("Served on loopback");
  await expect(card.locator(".orv-linkcard__thumb")).toHaveAttribute("src", `${new URL(pageUrl).origin}/pic.png`);
});
