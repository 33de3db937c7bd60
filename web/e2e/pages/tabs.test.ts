// Document tabs and panes in the real page over the real local bridge: the stored tabs of a
// workspace come back, a split is laid out and resized by its divider, and pins, the split and
// its ratio survive a reload.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-tabs-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello body\n\nsecond line\n");
  mkdirSync(join(folder, "Notes"));
  writeFileSync(join(folder, "Notes", "Plan.md"), "---\ntitle: The plan\n---\n\nPlan body\n");
  writeFileSync(join(folder, "pic.png"), Buffer.from("89504e470d0a1a0a", "hex"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page) {
  await seedWorkspace(page, bridge, folder, { tabs: ["pic.png", "Notes/Plan.md", "Welcome.md"], active: "Welcome.md" });
  await page.goto("/");
  await expect(page.locator("main.orv-main .orv-tabs")).toBeVisible();
}

const names = (page: Page) => page.locator(".orv-tab .orv-tab__name").allTextContents();
const docTab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });

test("stored tabs return, a split is laid out and resized, and it all survives a reload", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await open(page);
  await expect.poll(() => names(page)).toEqual(["pic.png", "Plan", "Welcome"]);
  await expect(docTab(page, "Welcome")).toHaveAttribute("aria-selected", "true");
  await expect(page.locator("input.orv-editor__title")).toHaveValue("Welcome");
  const body = page.locator(".orv-editor .bn-editor[contenteditable=true]");
  await expect(body).toContainText("Hello body");
  await expect(body).toContainText("second line");

  // split with the keyboard; the new pane offers the open tabs
  await page.locator(".orv-split__cell").click();
  await page.keyboard.press("Control+d");
  const cells = page.locator(".orv-split__cell");
  await expect(cells).toHaveCount(2);
  await cells.nth(1).locator(".orv-split__pickcard", { hasText: "Plan" }).click();
  await expect(cells.nth(1).locator("input.orv-editor__title")).toHaveValue("Plan");
  await expect(docTab(page, "Plan")).toHaveAttribute("aria-selected", "true");

  const box = (await page.locator(".orv-split").boundingBox())!;
  const first = async () => (await cells.nth(0).boundingBox())!.width / box.width;
  expect(await first()).toBeCloseTo(0.5, 1);
  const divider = page.locator(".orv-split__divider");
  const d = (await divider.boundingBox())!;
  await page.mouse.move(d.x + d.width / 2, d.y + d.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.3, d.y + 40, { steps: 4 });
  expect(await first()).toBeCloseTo(0.3, 1);
  await page.mouse.move(box.x + box.width - 2, d.y + 40, { steps: 4 });
  await page.mouse.up();
  expect(await first()).toBeCloseTo(0.88, 2);

  // a middle click closes a tab; pin from the context menu
  await docTab(page, "pic.png").click({ button: "middle" });
  await docTab(page, "Plan").click({ button: "right" });
  await page.locator(".orv-tabmenu").getByRole("menuitem", { name: "Pin" }).click();
  await expect.poll(() => names(page)).toEqual(["Plan", "Welcome"]);

  await page.reload();
  await expect.poll(() => names(page)).toEqual(["Plan", "Welcome"]);
  await expect(docTab(page, "Plan")).toHaveClass(/orv-tab--pinned/);
  await expect(cells).toHaveCount(2);
  expect(await first()).toBeCloseTo(0.88, 2);
  await expect(cells.nth(1).locator(".bn-editor")).toContainText("Plan body");
  expect(errors).toEqual([]);
});
