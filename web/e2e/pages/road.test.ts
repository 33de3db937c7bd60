// A note's whole road through the local bridge in headless Chromium, as a new user goes it: open the
// folder, create a note from the tree, type a heading and a paragraph, find the Markdown and its
// sidecar on disk; rename it in the tree and see the file and every tab follow; change the file from
// another program and see the open note reload; close the tab right after typing and find it saved.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-road-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (name: string) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name), "utf8") : "");
const body = (page: Page) => page.locator(".orv-editor .bn-editor[contenteditable=true]");
const tabNames = (page: Page) => page.locator(".orv-tab .orv-tab__name").allTextContents();

test("create, type, rename, outside change and a quick close, all on disk", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto("/");
  // Connect like a user: the picker, the bridge's address and token, the granted folder.
  await page.getByRole("button", { name: "Connect to local bridge" }).click();
  await page.getByPlaceholder("Bridge URL").fill(bridge.url);
  await page.getByPlaceholder("Pairing token").fill(bridge.token);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await page
    .locator(".orv-picker button", { hasText: folder.split("/").pop()! })
    .first()
    .click();
  await expect(page.locator('.orv-page[data-path="Welcome.md"]')).toBeVisible();

  // A new note from the tree.
  await page.locator(".orv-section__head--folder").click({ button: "right" });
  await page.locator(".orv-menu__item", { hasText: "New page" }).click();
  const title = page.locator("input.orv-editor__title");
  await expect(title).toBeVisible();
  await title.fill("Road test");
  await body(page).click();
  await page.keyboard.type("# A heading");
  await page.keyboard.press("Enter");
  // The editor splits the block a moment after Enter; a key typed before that is lost.
  await page.waitForFunction(() => (getSelection()?.anchorNode?.textContent ?? "x") === "");
  await page.keyboard.type("A paragraph of text.");
  await expect.poll(() => onDisk("Road test.md"), { timeout: 5000 }).toContain("A paragraph of text.");
  expect(onDisk("Road test.md")).toMatch(/^---\nid: .+\ntitle: Road test\n[\s\S]*# A heading\n\nA paragraph of text\.\n?$/);
  await expect.poll(() => onDisk(".Road test.md.orv.json")).toContain('"mdHash"');

  // Rename in the tree: the file moves and the tab follows.
  const row = page.locator('.orv-page[data-path="Road test.md"]');
  await expect(row).toBeVisible();
  await row.hover();
  await row.locator(".orv-page__more").click();
  await page.locator(".orv-menu__item", { hasText: "Rename" }).click();
  const rename = page.locator(".orv-page__rename");
  await rename.fill("Renamed road");
  await rename.press("Enter");
  await expect.poll(() => existsSync(join(folder, "Renamed road.md")), { timeout: 5000 }).toBe(true);
  expect(existsSync(join(folder, "Road test.md"))).toBe(false);
  await expect.poll(() => tabNames(page)).toContain("Renamed road");
  expect(await tabNames(page)).not.toContain("Road test");

  // Another program changes the file: the open note reloads. (Right after a rename the watcher
  // waits for the rename's link run to end and for its own writes' echoes, two seconds more.)
  const text = onDisk("Renamed road.md").replace("A paragraph of text.", "Changed outside.");
  writeFileSync(join(folder, "Renamed road.md"), text);
  await expect(body(page)).toContainText("Changed outside.", { timeout: 10_000 });

  // Type and close the tab at once: the keystrokes are saved.
  await body(page).locator(".bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(" Last words");
  await page
    .locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: "Renamed road" }) })
    .locator(".orv-tab__close")
    .click();
  await expect.poll(() => onDisk("Renamed road.md"), { timeout: 5000 }).toContain("Changed outside. Last words");
  // Saves after the rename went to the new file; the old one did not come back.
  expect(existsSync(join(folder, "Road test.md"))).toBe(false);
  expect(errors).toEqual([]);
});
