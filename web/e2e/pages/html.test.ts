// HTML pages in the AI edit mode, in headless Chromium through the real bridge, the viewer hosted
// as the document area hosts it with an AI rewrite of the test's own: a click on a part of the
// page rewrites that part alone on disk; a page whose content-security-policy would stop scripts
// still reports its clicks; a message from another window, even one the page gave the token to,
// opens nothing; and an answer that comes back after another save changed the page is refused as
// no longer valid. (Browser mode has no preview address: the mode runs here without one.)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundleWithStyles } from "../bundle";

type Harness = typeof import("../harness/html-annotate");
declare global {
  interface Window {
    HtmlAnnotateHarness: Harness;
    rewrites: ReturnType<Harness["mount"]>;
  }
}

const PAGE = `<!doctype html>
<html>
<head><title>Site</title></head>
<body>
  <h1>Welcome</h1>
  <p id="intro">The old intro, with <a href="https://example.com/">a link</a>.</p>
  <ul>
    <li>First item</li>
    <li>Second item</li>
  </ul>
  <script>document.getElementById("intro").addEventListener("click", () => (document.title = "page saw the click"));</script>
</body>
</html>
`;
const CSP_PAGE = `<html><head><META HTTP-EQUIV=Content-Security-Policy CONTENT="script-src 'none'"></head>
<body><p>Locked down text</p><p>Another paragraph</p></body></html>
`;
// The page's own script hands the token it can read to a frame of its own, which posts as the viewer's script would.
const FORGING_PAGE = `<html><body><p>Target text</p>
<script>
  document.addEventListener("DOMContentLoaded", function () {
    var token = [].map.call(document.scripts, function (s) { return /"token":"([^"]+)"/.exec(s.textContent); }).filter(Boolean).pop()[1];
    var child = document.createElement("iframe");
    child.srcdoc = "<script>top.postMessage({ source: 'orv-annotate', token: '" + token + "', rid: 0, rect: { left: 1, top: 1, width: 1, height: 1 } }, '*'); document.title = 'posted';<\\/script>";
    document.body.appendChild(child);
  });
</script>
</body></html>
`;

let bridge: RunningBridge;
let folder: string;
let harness: Promise<{ script: string; css: string }> | null = null;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-html-"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (name: string) => readFileSync(join(folder, name), "utf8");

/** A page of the export's origin, connected to the bridge, showing `name` (written with `text`) in the AI edit mode. */
async function open(page: Page, name: string, text: string, errors: string[]): Promise<void> {
  writeFileSync(join(folder, name), text);
  harness ??= bundleWithStyles("e2e/harness/html-annotate.ts", "HtmlAnnotateHarness");
  const { script, css } = await harness;
  page.on("pageerror", (e) => errors.push(e.message));
  // (the framed pages, without an origin of their own, have no storage)
  await page.addInitScript(
    (conn) => window === window.top && localStorage.setItem("orvane:bridge", conn),
    JSON.stringify({ url: bridge.url, token: bridge.token }),
  );
  await page.goto("/404.html");
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  await page.evaluate(
    async ({ url, token, relPath }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
      window.rewrites = window.HtmlAnnotateHarness.mount(root, relPath);
    },
    { url: bridge.url, token: bridge.token, relPath: name },
  );
  await expect(page.locator("iframe.orv-fv__html--annotate")).toHaveAttribute("data-ready", "true");
}

const frame = (page: Page) => page.frameLocator("iframe.orv-fv__html--annotate");
const box = (page: Page) => page.getByRole("dialog", { name: "AI edit" });
const bar = (page: Page) => page.locator(".orv-fv__annotatebar");

async function instruct(page: Page, instruction: string) {
  await box(page).locator("textarea").fill(instruction);
  await box(page).getByRole("button", { name: "Apply" }).click();
}

test("a click on a part of the page rewrites that part alone, on disk", async ({ page }) => {
  const errors: string[] = [];
  await open(page, "site.html", PAGE, errors);
  const intro = frame(page).locator("#intro");
  // the part under the pointer is outlined, and its own style comes back when the pointer leaves
  await intro.hover();
  await expect(intro).toHaveAttribute("style", /outline: rgb\(35, 131, 226\) solid 2px/);
  await frame(page).locator("h1").hover();
  await expect(intro).not.toHaveAttribute("style");

  // the click is the viewer's: neither the link nor the page's own handler gets it
  await frame(page).getByText("a link").click();
  await expect(box(page)).toContainText("“The old intro, with a link .”");
  expect(await frame(page).locator("title").textContent()).toBe("Site");
  // the box opens by the part, below it
  const [partBox, editBox, frameBox] = await Promise.all([intro.boundingBox(), box(page).boundingBox(), page.locator("iframe").boundingBox()]);
  expect(Math.round(editBox!.x)).toBe(Math.round(partBox!.x));
  expect(Math.round(editBox!.y)).toBe(Math.round(partBox!.y + partBox!.height + 8));
  expect(partBox!.y).toBeGreaterThan(frameBox!.y);

  await instruct(page, "Say hello");
  await expect
    .poll(() => page.evaluate(() => window.rewrites.requests))
    .toEqual([{ html: '<p id="intro">The old intro, with <a href="https://example.com/">a link</a>.</p>', instruction: "Say hello" }]);
  await page.evaluate(() => window.rewrites.answer(0, '<p id="intro">Hello there.</p>'));
  await expect.poll(() => onDisk("site.html")).toBe(PAGE.replace(/<p id="intro">.*<\/p>/, '<p id="intro">Hello there.</p>'));
  await expect(box(page)).toHaveCount(0);
  // the page shows the new text, numbered afresh, and the next click edits the new source
  await expect(frame(page).locator("#intro")).toHaveText("Hello there.");
  await frame(page).getByText("Second item").click();
  await instruct(page, "Shout");
  await expect.poll(() => page.evaluate(() => window.rewrites.requests.length)).toBe(2);
  expect(await page.evaluate(() => window.rewrites.requests[1].html)).toBe("<li>Second item</li>");
  await page.evaluate(() => window.rewrites.answer(1, "<li>SECOND ITEM</li>"));
  await expect
    .poll(() => onDisk("site.html"))
    .toBe(PAGE.replace(/<p id="intro">.*<\/p>/, '<p id="intro">Hello there.</p>').replace("<li>Second item</li>", "<li>SECOND ITEM</li>"));
  expect(errors).toEqual([]);
});

test("a page whose content-security-policy forbids scripts still reports its clicks", async ({ page }) => {
  const errors: string[] = [];
  await open(page, "locked.html", CSP_PAGE, errors);
  await frame(page).getByText("Another paragraph").click();
  await expect(box(page)).toContainText("“Another paragraph”");
  // a click beside every part closes the box
  await frame(page)
    .locator("html")
    .click({ position: { x: 400, y: 300 } });
  await expect(box(page)).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("a message from another window opens nothing, even with the token", async ({ page }) => {
  const errors: string[] = [];
  await open(page, "forging.html", FORGING_PAGE, errors);
  // the page's child frame has posted by the time it has a title
  await expect(frame(page).frameLocator("iframe").locator("title")).toHaveJSProperty("textContent", "posted");
  await page.waitForTimeout(300);
  await expect(box(page)).toHaveCount(0);
  // the page's own parts still work
  await frame(page).getByText("Target text").click();
  await expect(box(page)).toContainText("“Target text”");
  expect(errors).toEqual([]);
});

test("an answer that comes after another save took the part away is refused as no longer valid", async ({ page }) => {
  const errors: string[] = [];
  await open(page, "gone.html", PAGE, errors);
  await frame(page).getByText("First item").click();
  await instruct(page, "Rename");
  await expect.poll(() => page.evaluate(() => window.rewrites.requests.length)).toBe(1);
  // while the AI works, the page is saved without that item: the box closes
  const other = PAGE.replace("    <li>First item</li>\n", "");
  await page.evaluate((text) => window.rewrites.saveOther(text), other);
  await expect(box(page)).toHaveCount(0);
  await page.evaluate(() => window.rewrites.answer(0, "<li>Renamed</li>"));
  await expect(bar(page)).toHaveClass(/orv-fv__annotatebar--err/);
  await expect(bar(page)).toContainText("The selection is no longer valid. Please select again.");
  await page.waitForTimeout(300);
  expect(onDisk("gone.html")).toBe(other);
  expect(await page.evaluate(() => window.rewrites.saves)).toBe(0);
  expect(errors).toEqual([]);
});
