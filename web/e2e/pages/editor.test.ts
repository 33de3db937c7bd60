// The note editor in the real page over the real local bridge: a note opens editable with its
// title field, typing reaches the file 700 ms later, and a keystroke followed at once by closing
// the tab or leaving the page is still written.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { openOverBridge, type RunningBridge, startBridge } from "../bridge-program";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-editor-"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const open = (page: Page, tabs: string[]) => openOverBridge(page, bridge, folder, tabs);

const body = (page: Page) => page.locator(".orv-editor .bn-editor[contenteditable=true]");
const onDisk = (name: string) => readFileSync(join(folder, name), "utf8");

async function typeAtEnd(page: Page, text: string) {
  await body(page).locator(".bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

test("typing saves after the delay; closing the tab or leaving the page right after a keystroke still saves", async ({ page }) => {
  writeFileSync(join(folder, "Alpha.md"), "First line\n");
  writeFileSync(join(folder, "Beta.md"), "Beta line\n");
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await open(page, ["Alpha.md", "Beta.md"]);
  const tab = (name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });
  await tab("Alpha").click();
  await expect(body(page)).toContainText("First line");
  await expect(page.locator(".orv-editor__title")).toHaveValue("Alpha");

  await typeAtEnd(page, " typed");
  await expect.poll(() => onDisk("Alpha.md"), { timeout: 5000 }).toContain("First line typed");
  expect(onDisk("Alpha.md")).toMatch(/^---\nid: .+\ntitle: Alpha\n/);

  // a keystroke, then the tab closes at once
  await typeAtEnd(page, " closed");
  await tab("Alpha").locator(".orv-tab__close").click();
  await expect.poll(() => onDisk("Alpha.md"), { timeout: 5000 }).toContain("First line typed closed");

  // a keystroke, then the page goes away
  await tab("Beta").click();
  await expect(body(page)).toContainText("Beta line");
  await typeAtEnd(page, " gone");
  expect(errors).toEqual([]);
  await page.goto("about:blank");
  await expect.poll(() => onDisk("Beta.md"), { timeout: 5000 }).toContain("Beta line gone");
});

test("a long note's far blocks are drawn as they come near the view, and typing at its end saves just the typed text", async ({ page }) => {
  const lines = Array.from({ length: 600 }, (_, i) => (i % 10 === 0 ? `## Part ${i}` : `Paragraph ${i} with **bold** words.`));
  const text = lines.join("\n\n") + "\n";
  writeFileSync(join(folder, "Long.md"), text);
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await open(page, ["Long.md"]);
  await expect(body(page)).toContainText("Paragraph 1 with bold words.");
  const blocks = body(page).locator(":scope > .bn-block-group > .bn-block-outer");
  await expect(blocks).toHaveCount(600);
  // at once to the end, drawn fully there, and typed into
  // (a light block's element is replaced when it is drawn fully, perhaps while it is being scrolled to)
  const last = blocks.last();
  await expect(async () => {
    await last.evaluate((el) => el.scrollIntoView({ block: "center" }));
    await expect(last.locator(".bn-inline-content")).toHaveText("Paragraph 599 with bold words.", { timeout: 1000 });
  }).toPass({ timeout: 10_000 });
  await last.locator(".bn-inline-content").click();
  await page.keyboard.press("End");
  await page.keyboard.type(" typed");
  const expected = text.replace(/words\.\n$/, "words. typed\n");
  await expect.poll(() => onDisk("Long.md").slice(onDisk("Long.md").indexOf("## Part 0")), { timeout: 5000 }).toBe(expected);
  // and every block drawn fully soon after
  await expect(page.locator(".orv-light-block")).toHaveCount(0);
  await expect(body(page).locator("h2.bn-inline-content")).toHaveCount(60);
  expect(errors).toEqual([]);
});

test("a note that fails to open shows its text in its own pane, and the restored tab opens in that state", async ({ page }) => {
  writeFileSync(join(folder, "Broken.md"), "Line one\n\nFAIL-HERE and more\n");
  writeFileSync(
    join(folder, "Merged.md"),
    '<table>\n<tr><th rowspan="2">A</th><th colspan="2">B</th></tr>\n<tr><td>1</td><td>2</td></tr>\n</table>\n\nAfter.\n',
  );
  const before = onDisk("Merged.md");
  await page.addInitScript(() => ((window as { __orvaneParseFault?: string }).__orvaneParseFault = "FAIL-HERE"));
  await open(page, ["Broken.md", "Merged.md"]);
  const tab = (name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });
  const failed = page.locator(".orv-doc--failed");

  await tab("Broken").click();
  await expect(failed).toBeVisible();
  await expect(failed.locator(".orv-doc__text")).toHaveText(/FAIL-HERE and more/);
  await expect(page.locator(".orv-tab")).toHaveCount(2); // the frame is still there
  await page.reload();
  await tab("Broken").click();
  await expect(failed).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("orvane:doc-failed") ?? "")).toContain("Broken.md");
  await failed.locator(".orv-doc__show-text").click();
  await expect(failed.locator(".orv-doc__failure")).toHaveCount(0);
  await expect(failed.locator(".orv-doc__text")).toHaveText(/Line one/);

  // a table with merged cells opens as its source and is left as it is
  await tab("Merged").click();
  await expect(page.locator(".orv-editor .orv-raw__source")).toContainText('rowspan="2"');
  await expect(body(page)).toContainText("After.");
  await page.waitForTimeout(1000);
  expect(onDisk("Merged.md")).toBe(before);
});
