// A note rendered as Markdown over the real local bridge: in the focused pane's preview and in a
// pane that is not focused, its Mermaid code is drawn (code that does not draw shows as written),
// its relative picture is read from the workspace, its wiki link is plain text with its target,
// and a lone web address is a link card.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Locator, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

// a 2 × 1 PNG
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8DwHwQBEPgD/U6VwW8AAAAASUVORK5CYII=";

const NOTE = [
  "# Diagram",
  "",
  "Intro with a [[Other note|wiki link]].",
  "",
  "```mermaid",
  "graph TD; Start-->Finish",
  "```",
  "",
  "```mermaid",
  "graph TD; -->",
  "```",
  "",
  "![Picture](_files/pic%201.png)",
  "",
  "https://www.example.test/page",
  "",
].join("\n");

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-markdown-"));
  mkdirSync(join(folder, "Notes", "_files"), { recursive: true });
  writeFileSync(join(folder, "Notes", "Diagram.md"), NOTE);
  writeFileSync(join(folder, "Notes", "_files", "pic 1.png"), Buffer.from(PNG, "base64"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function expectRendered(page: Page, view: Locator) {
  await expect(view.locator(".orv-fv__md-title")).toHaveText("Diagram");
  await expect(view.locator(".orv-fv__md h1")).toHaveCount(1);
  await expect(view.locator(".orv-mermaid svg")).toHaveCount(1);
  await expect(view.locator(".orv-mermaid svg")).toContainText("Finish");
  await expect(view.locator(".orv-mermaid__raw")).toHaveText("graph TD; -->");
  const picture = view.locator("img[alt=Picture]");
  await expect(picture).toHaveAttribute("src", /^blob:/);
  await expect.poll(() => picture.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(2);
  const wiki = view.locator("span.orv-fv__wikilink");
  await expect(wiki).toHaveText("wiki link");
  await expect(wiki).toHaveAttribute("title", "Other note");
  const card = view.locator(".orv-linkcard");
  await expect(card).toHaveAttribute("data-kind", "web");
  await expect(card.locator(".orv-linkcard__title")).toHaveText("example.test");
  await expect(card.locator("a")).toHaveAttribute("href", "https://www.example.test/page");
  // a diagram that did not draw leaves nothing of the library's own in the page
  expect(await page.locator("body > [id^=dorvMermaid], body > svg[id^=orvMermaid]").count()).toBe(0);
}

test("a note's preview and a pane that is not focused render its Markdown", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Notes/Diagram.md"], active: "Notes/Diagram.md" });
  await page.goto("/");
  // the window's first note loads the editor's code and the note's diagram and picture: on a busy
  // machine that takes more than the usual few seconds
  await expect(page.locator(".orv-editor")).toHaveCount(1, { timeout: 20_000 });

  // the page menu's switch shows the note's preview in the focused pane
  await page.locator(".orv-main__fab").click();
  await page.getByRole("button", { name: "Preview note" }).click();
  await expect(page.locator(".orv-editor")).toHaveCount(0);
  await expectRendered(page, page.locator(".orv-doc--readonly"));

  // back to editing, then split: the pane left behind is no longer focused and shows it read-only
  await page.getByRole("button", { name: "Edit note" }).click();
  await expect(page.locator(".orv-editor")).toHaveCount(1);
  const cells = page.locator(".orv-split__cell");
  await cells.first().click();
  await page.keyboard.press("Control+d");
  await expect(cells).toHaveCount(2);
  await cells.nth(1).locator(".orv-split__pickcard", { hasText: "Diagram" }).click();
  await expect(cells.nth(1).locator(".orv-editor")).toHaveCount(1);
  await expectRendered(page, cells.nth(0).locator(".orv-doc--readonly"));
  expect(errors).toEqual([]);
});
